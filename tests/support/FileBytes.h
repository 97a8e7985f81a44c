#pragma once

// Whole files as bytes, and a byte comparison that reports where two outputs part.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrova::test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces a file as a person editing it later would. Its modification time moves on by a
// second: QSettings keeps the files it has read in a cache of the process and reads one
// again only when its size or modification time has changed, and two writes within one
// tick of the file system's clock get the same time.
inline void editByHand(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    std::error_code none;
    const fs::file_time_type before = fs::last_write_time(path, none);
    writeFile(path, bytes);
    if (!none)
        fs::last_write_time(path, before + std::chrono::seconds(1));
}

// Bytes as lower-case hex digits, two a byte: readable in a failure message.
inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// On a difference shows where it starts (a full diff of megabytes of text would take
// gtest very long).
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    std::size_t from = at < 60 ? 0 : at - 60;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at << "\n--- actual:\n"
                                         << actual.substr(from, 160) << "\n--- expected:\n"
                                         << expected.substr(from, 160);
}

} // namespace kestrova::test
