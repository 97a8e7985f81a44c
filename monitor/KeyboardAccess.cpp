#include "KeyboardAccess.h"

#include "ui_ViewerUi.h"

#include <QMainWindow>
#include <QMenu>
#include <QShortcut>

namespace kestrova {

namespace {

// Keys for the survey's own buttons, the same in every language.
const QKeySequence startKey(Qt::Key_F5), pauseKey(Qt::Key_F6), stopKey(Qt::Key_F7),
    exportKey(Qt::CTRL | Qt::Key_E), alarmKey(Qt::CTRL | Qt::Key_M);

// "&" before the first letter of each caption that no caption before it in the same menu
// has taken, so every menu opens from the keyboard in whatever language it shows.
void giveMnemonics(const QList<QAction*>& actions) {
    QList<QChar> taken;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        QString text = action->text();
        const int marked = text.indexOf(QLatin1Char('&'));
        if (marked >= 0 && marked + 1 < text.size()) {
            taken << text[marked + 1].toLower();
        } else {
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text[i].toLower();
                if (c.isLetter() && !taken.contains(c)) {
                    taken << c;
                    text.insert(i, QLatin1Char('&'));
                    action->setText(text);
                    break;
                }
            }
        }
        if (QMenu* submenu = action->menu())
            giveMnemonics(submenu->actions());
    }
}

} // namespace

KeyboardAccess::KeyboardAccess(QMainWindow& window, Ui::ViewerUi& ui)
    : QObject(&window), window_(window), ui_(ui) {
    // Shortcuts of the window, not of the buttons: a button's shortcut goes with every new
    // caption it gets.
    for (const auto& [button, key] : buttonKeys()) {
        auto* shortcut = new QShortcut(key, &window_);
        QPushButton* target = button;
        connect(shortcut, &QShortcut::activated, target, [target] {
            if (target->isEnabled() && target->isVisible())
                target->click();
        });
    }
    ui_.actionAlarm->setShortcut(alarmKey);
    showShortcutHints();
}

std::vector<std::pair<QPushButton*, QKeySequence>> KeyboardAccess::buttonKeys() const {
    return {{ui_.pbStart, startKey},
            {ui_.pbPause, pauseKey},
            {ui_.pbStop, stopKey},
            {ui_.pbExportData, exportKey}};
}

void KeyboardAccess::showShortcutHints() {
    for (const auto& [button, key] : buttonKeys())
        button->setToolTip(QString(button->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                           QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
}

void KeyboardAccess::applyMnemonics() {
    giveMnemonics(ui_.menubar->actions());
}

} // namespace kestrova
