#include "Relay.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kestrova::bench {

bool Relay::open(const std::string& instrumentDevice) {
    instrument_ = ::open(instrumentDevice.c_str(), O_RDWR | O_NOCTTY);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (instrument_ < 0 || master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return false;
    const char* name = ptsname(master_);
    if (!name)
        return false;
    device_ = name;
    // Kept open so the master never sees a hang-up while the program has its side
    // closed; never read. Raw, so nothing is echoed back towards the instrument.
    keepOpen_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    if (keepOpen_ < 0 || pipe(stop_) != 0)
        return false;
    for (int fd : {instrument_, keepOpen_}) {
        termios t{};
        if (tcgetattr(fd, &t) != 0)
            return false;
        cfmakeraw(&t);
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        if (tcsetattr(fd, TCSANOW, &t) != 0)
            return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

Relay::~Relay() {
    if (thread_.joinable()) {
        const char c = 0;
        (void)!::write(stop_[1], &c, 1);
        thread_.join();
    }
    for (int fd : {instrument_, master_, keepOpen_, stop_[0], stop_[1]})
        if (fd >= 0)
            ::close(fd);
}

std::vector<Relay::Block> Relay::takeBlocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Block> out(blocks_.begin(), blocks_.end());
    blocks_.clear();
    return out;
}

bool Relay::writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

void Relay::run() {
    char buffer[4096];
    std::string pending; // text towards the program since the last block end
    for (;;) {
        pollfd fds[3] = {{instrument_, POLLIN, 0}, {master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[2].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(instrument_, buffer, sizeof buffer);
            if (got > 0) {
                if (!writeAll(master_, buffer, static_cast<std::size_t>(got)))
                    return;
                const Clock::time_point now = Clock::now();
                pending.append(buffer, static_cast<std::size_t>(got));
                noteBlocks(pending, now);
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0 && !writeAll(instrument_, buffer, static_cast<std::size_t>(got)))
                return;
        }
        if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR | POLLNVAL))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Relay::noteBlocks(std::string& pending, Clock::time_point now) {
    for (std::size_t end = pending.find("*\r\n"); end != std::string::npos;
         end = pending.find("*\r\n")) {
        const std::string frame = pending.substr(0, end);
        pending.erase(0, end + 3);
        // Blocks only: the answer to a measurement query ("#BM MES=...") is no block.
        const std::size_t mes = frame.find("MES=");
        if (mes == std::string::npos || frame.find("#BM") != std::string::npos)
            continue;
        const std::size_t from = mes + 4;
        const std::size_t semicolon = frame.find(';', from);
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.push_back(
            {now, frame.substr(from, semicolon == std::string::npos ? std::string::npos
                                                                    : semicolon - from)});
        ++count_;
    }
}

} // namespace kestrova::bench
