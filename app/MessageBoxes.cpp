#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrova {

namespace {

// The toolkit's standard boxes, except that the text is always plain: messages carry file
// names and instrument answers, which must never be taken for markup.
int showBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

class StandardBoxes : public MessageBoxes {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override {
        showBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        showBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override {
        showBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        return showBox(QMessageBox::Question, parent, title, text,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
    }
    int offer(QWidget* parent, const QString& title, const QString& text,
              const QStringList& actions) override {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Ok);
        QList<QAbstractButton*> buttons;
        for (const QString& action : actions)
            buttons << box.addButton(action, QMessageBox::ActionRole);
        box.exec();
        return int(buttons.indexOf(box.clickedButton()));
    }
};

std::unique_ptr<MessageBoxes>& current() {
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<StandardBoxes>();
    return boxes;
}

} // namespace

MessageBoxes& messageBoxes() {
    return *current();
}

std::unique_ptr<MessageBoxes> setMessageBoxes(std::unique_ptr<MessageBoxes> boxes) {
    std::swap(current(), boxes);
    return boxes;
}

} // namespace kestrova
