#pragma once

// The test controls of the simulator's driver library (KestrovaSim_...), taken from the
// copy that the program under test has loaded into this process: a test holds the
// measurement stream to act between two blocks, or pulls the converter out, at a moment
// of its choosing, however fast or slow the machine runs.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace kestrova::test {

class SimControls {
public:
    explicit SimControls(const char* library) : handle_(dlopen(library, RTLD_NOW)) {
        if (!handle_)
            throw std::runtime_error(std::string("cannot load ") + library);
        hold_ = reinterpret_cast<void (*)(int)>(dlsym(handle_, "KestrovaSim_HoldStream"));
        quiet_ = reinterpret_cast<int (*)()>(dlsym(handle_, "KestrovaSim_Quiet"));
        unplug_ = reinterpret_cast<void (*)()>(dlsym(handle_, "KestrovaSim_Unplug"));
        replug_ = reinterpret_cast<void (*)(const char*)>(dlsym(handle_, "KestrovaSim_Replug"));
        useClock_ =
            reinterpret_cast<void (*)(long long (*)())>(dlsym(handle_, "KestrovaSim_UseClock"));
        if (!hold_ || !quiet_ || !unplug_ || !replug_ || !useClock_)
            throw std::runtime_error(std::string("no test controls in ") + library);
    }
    ~SimControls() { dlclose(handle_); }
    SimControls(const SimControls&) = delete;
    SimControls& operator=(const SimControls&) = delete;

    // No further block until let go; answers still come.
    void holdStream(bool hold) const { hold_(hold ? 1 : 0); }
    // Nothing on its way over the line and nothing unread.
    bool quiet() const { return quiet_() != 0; }
    void unplug() const { unplug_(); }
    // The converter of this serial number, pulled out, is plugged in again.
    void replug(const std::string& serialNumber) const { replug_(serialNumber.c_str()); }
    // The instruments' time from now on: the test's clock instead of the steady clock.
    void useClock(long long (*now)()) const { useClock_(now); }

private:
    void* handle_;
    void (*hold_)(int) = nullptr;
    int (*quiet_)() = nullptr;
    void (*unplug_)() = nullptr;
    void (*replug_)(const char*) = nullptr;
    void (*useClock_)(long long (*)()) = nullptr;
};

} // namespace kestrova::test
