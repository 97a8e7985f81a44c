#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kestrova {

// Every message box of the program goes through here, so tests can answer them. The
// program uses the toolkit's standard boxes with one OK button (Yes and No for questions).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    // True when the answer is Yes; Yes is the default button.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // An information box that offers more than OK: the index of the action pressed, or -1
    // for OK (the default) or a box closed otherwise.
    virtual int offer(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& actions) = 0;
};

MessageBoxes& messageBoxes();
// Replaces the boxes (tests); returns the previous ones.
std::unique_ptr<MessageBoxes> setMessageBoxes(std::unique_ptr<MessageBoxes> boxes);

} // namespace kestrova
