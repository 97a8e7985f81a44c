#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace kestrova {

// Keeps a window at least as large as its form's minimum size and as large as its layout
// needs. A form's explicit minimum stops the layout from raising the window's minimum, so
// a text longer than the form was drawn for (another font, another language) would be cut;
// this puts the larger of the two in force whenever the layout changes, and the window
// grows with it. It belongs to the window and is deleted with it.
class LayoutFloor : public QObject {
public:
    // The floor is the window's minimum size at this moment (the form's).
    explicit LayoutFloor(QWidget& window);

    QSize floor() const { return floor_; }
    // A floor that more than the layout decides (the window title's width, say).
    void setFloor(QSize floor);

    // Also grows the window when it is smaller than the new minimum.
    void apply();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QSize floor_;
};

} // namespace kestrova
