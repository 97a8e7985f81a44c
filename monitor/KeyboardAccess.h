#pragma once

#include <QKeySequence>
#include <QObject>

#include <utility>
#include <vector>

class QMainWindow;
class QPushButton;
namespace Ui {
class ViewerUi;
}

namespace kestrova {

// The monitoring window from the keyboard: fixed keys for the survey's own buttons and the
// alarm, shown in the buttons' tool tips, and a mnemonic in every menu caption whatever the
// language.
class KeyboardAccess : public QObject {
    Q_OBJECT

public:
    KeyboardAccess(QMainWindow& window, Ui::ViewerUi& ui);

    // After the captions changed (a new language, new menu entries).
    void showShortcutHints();
    void applyMnemonics();

private:
    std::vector<std::pair<QPushButton*, QKeySequence>> buttonKeys() const;

    QMainWindow& window_;
    Ui::ViewerUi& ui_;
};

} // namespace kestrova
