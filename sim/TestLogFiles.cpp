/*
 * Appends commands and blocks to two optional files, keeping only their paths between calls.
 */
#include "TestLogFiles.h"

#include <fstream>

namespace kestrova::sim {

TestLogFiles::TestLogFiles(std::string commandLog, std::string blockLog)
    : commandLog_(std::move(commandLog)), blockLog_(std::move(blockLog)) {}

TestLogFiles::TestLogFiles(const SimulatorOptions& options)
    : TestLogFiles(options.commandLog, options.blockLog) {}

void TestLogFiles::commandReceived(const std::string& command) {
    // The temporary stream closes as the statement ends, which flushes the entry; a failed open
    // raises nothing.
    if (!commandLog_.empty())
        std::ofstream(commandLog_, std::ios::app | std::ios::binary) << command << '\n';
}

void TestLogFiles::blockSent(const std::string& block) {
    // No newline is added, as the block brings its own CR LF, which binary mode leaves unchanged.
    if (!blockLog_.empty())
        std::ofstream(blockLog_, std::ios::app | std::ios::binary) << block;
}

} // namespace kestrova::sim
