/*
 * Turns the command line into one export run: bad arguments or a help request end it early with
 * the usage text, otherwise runExport's result becomes the exit status.
 */
#include "ExportCommand.h"

#include <iostream>
#include <string>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <vector>

int main(int argc, char** argv) {
    using namespace kestrova;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<ExportOptions> options = parseExportArguments(args, error);
    if (!options) {
        std::cerr << "kestrova-export: " << error << "\n\n" << exportUsage;
        return exitUsage;
    }
    // Requested help goes to stdout, so it can be piped; usage after an error goes to stderr.
    if (options->help) {
        std::cout << exportUsage;
        return exitOk;
    }
#ifdef _WIN32
    // Descriptor 2 is stderr, so redirecting stdout alone leaves this true.
    const bool terminal = ::_isatty(2) != 0;
#else
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
#endif
    installSignalHandlers(terminal);
    return runExport(*options, std::cout, std::cerr, terminal);
}
