#pragma once

// Whole files as bytes, and a byte comparison that reports where two outputs part.

#include <gtest/gtest.h>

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
