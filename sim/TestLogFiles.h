#pragma once

// The command log and the block log a test asks a front end to keep ("--command-log",
// "--block-log"): every command received, one a line, and every block sent as composed,
// each ending "*" CR LF. Each entry is appended and the file closed again at once, so a
// test may read the file while the instrument runs, or after its process was killed.

#include "InstrumentObserver.h"
#include "SimulatorOptions.h"

#include <string>

namespace kestrova::sim {

class TestLogFiles : public InstrumentObserver {
public:
    // Empty paths keep no log.
    TestLogFiles(std::string commandLog, std::string blockLog);
    explicit TestLogFiles(const SimulatorOptions& options);

    void commandReceived(const std::string& command) override;
    void blockSent(const std::string& block) override;

private:
    std::string commandLog_;
    std::string blockLog_;
};

} // namespace kestrova::sim
