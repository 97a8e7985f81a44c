#include "OutputFiles.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kestrova {

namespace {

std::array<std::atomic<const char*>, 64> pendingOutputs{};

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

void listPendingOutput(const char* path) {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path))
            return;
    }
}

void withdrawPendingOutput(const char* path) {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        const char* listed = path;
        if (slot.compare_exchange_strong(listed, nullptr))
            return;
    }
}

void removePendingOutputs() {
    for (std::atomic<const char*>& slot : pendingOutputs) {
        if (const char* path = slot.load()) {
#ifdef _WIN32
            ::_unlink(path);
#else
            ::unlink(path); // remove() is not among the calls a signal handler may make
#endif
        }
    }
}

} // namespace kestrova
