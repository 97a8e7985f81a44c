#pragma once

#include <QString>

#include <initializer_list>

class QLineEdit;
class QWidget;

namespace kestrova {

// Widths worked out from the fonts in use. The forms were drawn for one font; the system may
// substitute a wider one for it (or the user may pick a larger size), so widths that must hold
// a text are measured at run time instead of taken from the forms.
class FontFit {
public:
    // The width at which `edit` shows `sample` whole, without scrolling: the text, the cursor,
    // the edit's own margins and text margins, and the style's frame.
    static int lineEditWidth(const QLineEdit& edit, const QString& sample);

    // Gives each widget the widest one's preferred width as its minimum. Widgets that start
    // rows of their own (a label in front of each line edit) so put what follows them in one
    // column, whatever the texts and the language. Run it again after the texts change.
    static void equalWidths(std::initializer_list<QWidget*> widgets);
};

} // namespace kestrova
