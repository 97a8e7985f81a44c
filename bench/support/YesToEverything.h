#pragma once

#include "MessageBoxes.h"

namespace kestrova::bench {

// Answers Yes to every question (the erase before Start) and writes any other box to
// stderr, so a run never waits for a user.
class YesToEverything : public MessageBoxes {
public:
    void information(QWidget*, const QString&, const QString& text) override;
    void warning(QWidget*, const QString&, const QString& text) override;
    void critical(QWidget*, const QString&, const QString& text) override;
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    int offer(QWidget*, const QString&, const QString& text, const QStringList&) override {
        note("information", text);
        return -1;
    }

private:
    static void note(const char* kind, const QString& text);
};

} // namespace kestrova::bench
