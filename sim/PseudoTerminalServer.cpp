/*
 * Puts a simulated instrument behind a pseudo-terminal, so that a program can open it like a
 * serial device. open() must succeed before run(), which creates a fresh instrument and serves it
 * in a single poll loop. Input read from the master side goes to the instrument, and bytes that
 * are due pass through a bounded buffer back to the master. A stop signal on the descriptor or an
 * unplugged instrument ends the loop with true, an I/O failure with false and an error text.
 */
#include "PseudoTerminalServer.h"

#include "SimulatedInstrument.h"
#include "TestLogFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace kestrova::sim {

namespace {

// The steady clock does not jump when the system time is changed, so the intervals between blocks
// and answers hold.
SimTime steadyNow() {
    return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// Must be called straight after the failing call, before another one changes errno.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Bytes taken from the model but not yet written: beyond this, the model keeps them.
constexpr std::size_t outgoingLimit = 1 << 16;

} // namespace

PseudoTerminalServer::PseudoTerminalServer(SimulatorOptions options)
    : options_(std::move(options)) {}

// Also cleans up after a failed open(), which returns without closing what it had opened.
PseudoTerminalServer::~PseudoTerminalServer() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool PseudoTerminalServer::open(std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = systemError("posix_openpt");
        return false;
    }
    // The slave side can be opened only after both calls have succeeded.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = systemError("grantpt/unlockpt");
        return false;
    }
    const char* name = ptsname(master_);
    if (!name) {
        error = systemError("ptsname");
        return false;
    }
    // Copied at once, because ptsname() returns a buffer that a later call may overwrite.
    devicePath_ = name;
    // This descriptor stays open although run() never uses it. It keeps the terminal and its raw
    // settings alive while no program is connected; on Linux the master would otherwise report a
    // hang-up, which run() treats as a failure.
    slave_ = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        error = systemError(devicePath_.c_str());
        return false;
    }
    // Raw: no echo (an echoed answer would come back as input), no line editing, no
    // CR/LF translation, every byte as it is.
    termios settings;
    if (tcgetattr(slave_, &settings) != 0) {
        error = systemError("tcgetattr");
        return false;
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) {
        error = systemError("tcsetattr");
        return false;
    }
    const int flags = fcntl(master_, F_GETFL);
    // With a non-blocking master, a large write takes what fits and returns instead of stalling
    // the loop.
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = systemError("fcntl");
        return false;
    }
    return true;
}

bool PseudoTerminalServer::run(int stopFd, std::ostream* log, std::string& error) {
    // Declared before the instrument, and so destroyed after it: the observer outlives the object
    // that calls it.
    TestLogFiles logs(options_);
    SimulatedInstrument instrument(options_, steadyNow());
    instrument.setObserver(&logs);
    std::string outgoing;
    std::size_t commandsLogged = 0;
    char buffer[4096];

    for (;;) {
        const SimTime now = steadyNow();
        if (instrument.unplugged(now)) {
            if (log)
                *log << "unplugged" << std::endl;
            return true;
        }
        // Always bring the model up to now, so its next event lies ahead; take its bytes
        // only while the terminal keeps up.
        const std::size_t n = instrument.pending(now);
        // Takes only what fits: with 65000 bytes in the buffer, at most 536 more are read. The
        // rest stays in the model.
        if (n > 0 && outgoing.size() < outgoingLimit)
            outgoing += instrument.read(std::min(n, outgoingLimit - outgoing.size()), now);

        // Sleep until a command, room to write, the next block or answer, or the stop.
        int timeout = -1;
        // Without a coming event the timeout stays -1 and poll() waits indefinitely. An event
        // already past gives 0, and one 2500 ms away gives 1000, after which the loop simply looks
        // again.
        if (const std::optional<SimTime> next = instrument.nextEvent(now))
            timeout = static_cast<int>(
                std::min<long long>(1000, std::max<long long>(0, (*next - now).count())));
        // POLLOUT is requested only when there is something to write; a writable terminal would
        // otherwise wake poll() at once on every turn.
        pollfd fds[2] = {
            {master_, static_cast<short>(POLLIN | (outgoing.empty() ? 0 : POLLOUT)), 0},
            {stopFd, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = systemError("poll");
            return false;
        }
        // Any event counts as a stop, a closed other end included, and it takes precedence over
        // waiting input. Bytes still in `outgoing` are dropped.
        if (fds[1].revents)
            return true;
        if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) {
            error = "the pseudo-terminal failed";
            return false;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0) {
                // The time is read again because poll() may have slept since `now` was taken, and
                // answers are timed from the arrival.
                instrument.receive(std::string_view(buffer, static_cast<std::size_t>(got)),
                                   steadyNow());
                // One read can complete several commands or none, so the counter remembers how
                // many have been logged.
                for (; log && commandsLogged < instrument.commands().size(); ++commandsLogged)
                    *log << instrument.commands()[commandsLogged] << std::endl;
            } else if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                error = systemError("read");
                return false;
            }
        }
        if ((fds[0].revents & POLLOUT) && !outgoing.empty()) {
            const ssize_t put = ::write(master_, outgoing.data(), outgoing.size());
            if (put > 0) {
                // A write may be partial; the remainder stays at the front for the next turn, in
                // order.
                outgoing.erase(0, static_cast<std::size_t>(put));
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                error = systemError("write");
                return false;
            }
        }
    }
}

} // namespace kestrova::sim
