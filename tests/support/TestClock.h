#pragma once

// A clock whose time moves only when the program pauses on it (or the test advances it):
// a pause lets the waiting events run and moves the time on at once, so a test sits
// through none of the instrument's seconds and nothing it checks depends on how fast the
// machine runs. Each pause and each event pass runs the test's hooks, from inside the
// program's waits, as a user acting while the program waits would.

#include "Clock.h"

#include <QCoreApplication>
#include <QDateTime>

#include <functional>
#include <map>
#include <vector>

namespace kestrova::test {

class TestClock : public Clock {
public:
    qint64 monotonicMs() override { return now_; }
    QDateTime localNow() override { return wallAtZero_.addMSecs(now_); }
    void processEvents() override {
        QCoreApplication::processEvents();
        runHooks();
    }
    void pauseWithEvents(int milliseconds) override {
        ++pauses_;
        advance(milliseconds > 0 ? milliseconds : 0);
        processEvents();
    }

    void advance(qint64 milliseconds) { now_ += milliseconds; }
    // The local date and time at this moment; the monotonic time is not moved.
    void setLocalNow(const QDateTime& at) { wallAtZero_ = at.addMSecs(-now_); }
    // Runs `hook` at every event pass of the program's waits, until removed.
    int onEvents(std::function<void()> hook) {
        hooks_[++lastHook_] = std::move(hook);
        return lastHook_;
    }
    void removeHook(int id) { hooks_.erase(id); }
    int pauses() const { return pauses_; }

private:
    void runHooks() {
        if (inHooks_)
            return; // a hook's own waits do not call the hooks again
        inHooks_ = true;
        std::vector<int> ids;
        for (const auto& entry : hooks_)
            ids.push_back(entry.first);
        for (int id : ids) // a hook may remove hooks
            if (const auto hook = hooks_.find(id); hook != hooks_.end())
                hook->second();
        inHooks_ = false;
    }

    qint64 now_ = 0;
    QDateTime wallAtZero_ = QDateTime(QDate(2020, 3, 5), QTime(10, 0, 0));
    std::map<int, std::function<void()>> hooks_;
    int lastHook_ = 0;
    bool inHooks_ = false;
    int pauses_ = 0;
};

} // namespace kestrova::test
