#pragma once

// For code that must never wait on a file (a FIFO, a device): if the guarded scope is not
// left within a generous bound, the process ends with a failure message instead of hanging
// the test run. The bound only matters when the code under test is wrong.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kestrova::test {

class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::seconds bound = std::chrono::seconds(120))
        : what_(std::move(what)), watchdog_([this, bound] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!left_.wait_for(lock, bound, [this] { return done_; })) {
                  std::fprintf(stderr, "HANG: %s did not return; a file was opened that waits\n",
                               what_.c_str());
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        left_.notify_all();
        watchdog_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::thread watchdog_; // last: started once the rest is built
};

// A FIFO at the path; true when made.
inline bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

inline bool isFifo(const std::string& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 && S_ISFIFO(s.st_mode);
}

} // namespace kestrova::test
