#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

namespace Ui {
class frmPBar;
}

namespace kestrova {

class LayoutFloor;

// A small window whose bar shows activity (not a measured fraction) while a long
// instrument operation runs; the owner animates it with a timer of its own.
class frmPBar : public QMainWindow {
    Q_OBJECT

public:
    // Title "Kestrova - <text>..."; also stored as the program-wide applicationTitle. The
    // window is as wide as its title needs, and at least as wide as the form.
    frmPBar(const QString& text, QWidget* parent = nullptr);
    // The same with the translated text "Connection incoming".
    explicit frmPBar(QWidget* parent = nullptr);
    ~frmPBar() override;

    // Title "Kestrova - <text>..." for one task; applicationTitle stays as it is.
    void setTask(const QString& text);
    // Back to applicationTitle.
    void restoreTitle();

    void setValue(qint16 value);
    qint16 value() const;
    // The minimum stays 0.
    void setMaximum(qint16 maximum);
    qint16 maximum() const;

    // Shows the window centred over the one whose task it follows, above it and active:
    // that window has just been clicked, so a window system could keep it in front.
    void showOver(QWidget* owner);

    // One step of the animation the owners' timer slots run: at the maximum the bar
    // starts again from 0, then it moves one up. It so runs 1, 2, ..., maximum, 1, ...
    void advance();

    Ui::frmPBar* ui() const { return ui_.get(); }

private:
    static QString titleFor(const QString& text);
    int titleWidth(const QString& title) const;
    void showTitle(const QString& title);

    std::unique_ptr<Ui::frmPBar> ui_;
    QSize formMinimum_;
    LayoutFloor* floor_ = nullptr; // a child of the window
};

} // namespace kestrova
