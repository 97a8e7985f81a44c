// q470-sim: serves a simulated ZMR-Q470-00 on a pseudo-terminal. The first line on
// standard output is the device to open; it runs until SIGINT or SIGTERM.

#include "PseudoTerminalServer.h"
#include "SimulatorOptions.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using namespace kestrova::sim;

namespace {

int stopPipe[2] = {-1, -1};

// Async-signal-safe: only a write to the pipe the server polls.
extern "C" void requestStop(int) {
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const ssize_t ignored = write(stopPipe[1], &byte, 1);
    errno = saved;
}

// A test log must be writable before the first command comes: a log that fails later
// would lose what the test looks for without a word. Opened once to append (made when
// missing) and closed; never waits, not even on a FIFO without a reader.
bool appendable(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

void usage(std::ostream& out) {
    out << "Usage: q470-sim [--verbose] [OPTION...]\n"
           "Serves a simulated ZMR-Q470-00 field monitor on a pseudo-terminal. The first line\n"
           "printed is the device to open (115200 baud, 8N1); stop it with Ctrl-C or SIGTERM.\n"
           "\n"
           "  --verbose                   print every command received on standard error\n"
           "  --help                      this text\n"
        << optionsHelp(false)
        << "\nThe same options are read by libq470-sim-d2xx from KESTROVA_SIM_... variables.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose")
            verbose = true;
        else
            arguments.emplace_back(argv[i]);
    }
    ParsedOptions parsed = optionsFromArguments(arguments);
    if (parsed.help) {
        usage(std::cout);
        return 0;
    }
    for (std::string& problem : servingProblems(parsed.options))
        parsed.errors.push_back(std::move(problem));
    if (parsed.errors.empty()) {
        // Made only when it will be used: a refused start leaves no files behind.
        const std::pair<const char*, const std::string*> logs[] = {
            {"--command-log", &parsed.options.commandLog},
            {"--block-log", &parsed.options.blockLog}};
        for (const auto& [name, path] : logs) {
            std::string why;
            if (!path->empty() && !appendable(*path, why))
                parsed.errors.push_back(std::string(name) + "=" + *path +
                                        ": cannot be written: " + why);
        }
    }
    if (!parsed.errors.empty()) {
        for (const std::string& e : parsed.errors)
            std::cerr << "q470-sim: " << e << "\n";
        std::cerr << "Try 'q470-sim --help'.\n";
        return 2;
    }

    if (pipe(stopPipe) != 0) {
        std::perror("q470-sim: pipe");
        return 1;
    }
    fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PseudoTerminalServer server(parsed.options);
    std::string error;
    if (!server.open(error)) {
        std::cerr << "q470-sim: " << error << "\n";
        return 1;
    }
    std::cout << server.devicePath() << std::endl; // flushed: scripts wait for this line
    const bool served = server.run(stopPipe[0], verbose ? &std::cerr : nullptr, error);
    if (!served) {
        std::cerr << "q470-sim: " << error << "\n";
        return 1;
    }
    return 0;
}
