#pragma once

#include "BenchClock.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::bench {

// Stands between q470-sim's terminal and a terminal of its own, which the program opens.
// Bytes pass unchanged both ways; when a write to the program completes a block ("*" CR
// LF after "MES="), the time just after the write is recorded: from then on the block's
// last byte is readable on the program's side.
class Relay {
public:
    // A block's end as handed to the program: when, and the wideband value it carries.
    struct Block {
        Clock::time_point ready;
        std::string wideband;
    };

    Relay() = default;
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    ~Relay();

    // Opens the instrument's terminal and a new one for the program, and starts relaying.
    bool open(const std::string& instrumentDevice);
    // The terminal the program opens.
    const std::string& device() const { return device_; }

    // The blocks ended since the previous call.
    std::vector<Block> takeBlocks();
    int blockCount() const { return count_; }

private:
    static bool writeAll(int fd, const char* data, std::size_t n);
    void run();
    void noteBlocks(std::string& pending, Clock::time_point now);

    int instrument_ = -1, master_ = -1, keepOpen_ = -1;
    int stop_[2] = {-1, -1};
    std::string device_;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<Block> blocks_;
    std::atomic<int> count_{0};
};

} // namespace kestrova::bench
