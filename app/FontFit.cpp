#include "FontFit.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrova {

int FontFit::lineEditWidth(const QLineEdit& edit, const QString& sample) {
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
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit.sizeHint().height()),
                           &edit)
        .width();
}

void FontFit::equalWidths(std::initializer_list<QWidget*> widgets) {
    int widest = 0;
    for (const QWidget* widget : widgets)
        widest = std::max(widest, widget->sizeHint().width());
    for (QWidget* widget : widgets)
        widget->setMinimumWidth(widest);
}

} // namespace kestrova
