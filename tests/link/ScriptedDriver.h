#pragma once

// A driver whose received bytes follow a script: each chunk becomes readable at its time
// (milliseconds after start(), on the clock given to start()) and is read as one piece, so
// a test decides exactly how an answer is cut. What the port writes is recorded.

#include "Clock.h"
#include "D2xxApi.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

namespace kestrova::test {

class ScriptedDriver {
public:
    static ScriptedDriver& instance() {
        static ScriptedDriver driver;
        return driver;
    }

    void start(Clock& on = realClock()) {
        chunks.clear();
        written.clear();
        queuePolls = 0;
        clock = &on;
        startedAt = on.monotonicMs();
    }
    void add(qint64 atMs, const QByteArray& bytes) { chunks.emplace_back(atMs, bytes); }

    static d2xx::EntryPoints entryPoints() {
        d2xx::EntryPoints e;
        e.getQueueStatus = [](d2xx::Handle, std::uint32_t* rx) -> d2xx::Status {
            ScriptedDriver& d = instance();
            ++d.queuePolls;
            *rx = d.ready() ? static_cast<std::uint32_t>(d.chunks.front().second.size()) : 0;
            return d2xx::ok;
        };
        e.read = [](d2xx::Handle, void* buffer, std::uint32_t n,
                    std::uint32_t* got) -> d2xx::Status {
            ScriptedDriver& d = instance();
            *got = 0;
            if (!d.ready())
                return d2xx::ok;
            QByteArray& front = d.chunks.front().second;
            const int take = std::min<int>(static_cast<int>(n), front.size());
            std::memcpy(buffer, front.constData(), static_cast<std::size_t>(take));
            *got = static_cast<std::uint32_t>(take);
            front.remove(0, take);
            if (front.isEmpty())
                d.chunks.pop_front();
            return d2xx::ok;
        };
        e.write = [](d2xx::Handle, void* buffer, std::uint32_t n,
                     std::uint32_t* done) -> d2xx::Status {
            instance().written.append(static_cast<const char*>(buffer), static_cast<int>(n));
            if (done)
                *done = n;
            return d2xx::ok;
        };
        e.purge = [](d2xx::Handle, std::uint32_t) -> d2xx::Status { return d2xx::ok; };
        return e;
    }

    std::deque<std::pair<qint64, QByteArray>> chunks;
    QByteArray written;
    int queuePolls = 0;
    Clock* clock = &realClock();
    qint64 startedAt = 0;

private:
    bool ready() const {
        return !chunks.empty() && clock->monotonicMs() - startedAt >= chunks.front().first;
    }
};

} // namespace kestrova::test
