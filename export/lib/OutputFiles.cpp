#include "OutputFiles.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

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
        if (const char* path = slot.load())
            ::unlink(path);
    }
}

} // namespace kestrova
