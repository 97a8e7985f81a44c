#pragma once

// The simulated instrument behind a POSIX pseudo-terminal: the program (or a terminal
// program, by hand) opens the slave device like a serial port; commands written there are
// read from the master side and answers and blocks are written back with the model's
// timing. The test logs the options ask for are kept here.

#include "SimulatorOptions.h"

#include <iosfwd>
#include <string>

namespace kestrova::sim {

class PseudoTerminalServer {
public:
    explicit PseudoTerminalServer(SimulatorOptions options);
    ~PseudoTerminalServer();
    PseudoTerminalServer(const PseudoTerminalServer&) = delete;
    PseudoTerminalServer& operator=(const PseudoTerminalServer&) = delete;

    // Creates the pseudo-terminal and puts its slave side in raw mode; false with the
    // reason in `error`.
    bool open(std::string& error);
    // The slave device ("/dev/pts/N") the program opens.
    const std::string& devicePath() const { return devicePath_; }

    // Serves until `stopFd` becomes readable or the instrument is unplugged. Commands are
    // written to `log` (when given) as they arrive. Returns false after an I/O error.
    bool run(int stopFd, std::ostream* log, std::string& error);

private:
    SimulatorOptions options_;
    int master_ = -1;
    // Kept open so the terminal's settings and buffers survive between programs using it,
    // and the master never reports a hang-up while nobody has the device open.
    int slave_ = -1;
    std::string devicePath_;
};

} // namespace kestrova::sim
