#pragma once

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kestrova {

// Widths worked out from the fonts in use. The forms were drawn for one font; the system may
// substitute a wider one for it (or the user may pick a larger size), so widths that must hold
// a text are measured at run time instead of taken from the forms.
class FontFit {
public:
    // The width at which `edit` shows `sample` whole, without scrolling: the text, the cursor,
    // the edit's own margins and text margins, and the style's frame.
    static int lineEditWidth(const QLineEdit& edit, const QString& sample) {
        // QLineEdit keeps this much space either side of its text; it is not public.
        constexpr int lineEditMargin = 2;
        constexpr int cursorWidth = 1;
        const QMargins text = edit.textMargins();
        const QMargins contents = edit.contentsMargins();
        const int width =
            static_cast<int>(std::ceil(QFontMetricsF(edit.font()).horizontalAdvance(sample))) +
            cursorWidth + 2 * lineEditMargin + text.left() + text.right() + contents.left() +
            contents.right();

        QStyleOptionFrame option;
        option.initFrom(&edit);
        option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, &edit)
                                           : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        return edit.style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit.sizeHint().height()),
                               &edit)
            .width();
    }

    // Gives each widget the widest one's preferred width as its minimum. Widgets that start
    // rows of their own (a label in front of each line edit) so put what follows them in one
    // column, whatever the texts and the language. Run it again after the texts change.
    static void equalWidths(std::initializer_list<QWidget*> widgets) {
        int widest = 0;
        for (const QWidget* widget : widgets)
            widest = std::max(widest, widget->sizeHint().width());
        for (QWidget* widget : widgets)
            widget->setMinimumWidth(widest);
    }
};

} // namespace kestrova
