#pragma once

// What the program's command line asks before any window is made: the usage, which
// needs no display, or a run.

#include <QStringList>

namespace kestrova {

// The synopsis and a line per option: printed on standard output for --help, and on
// standard error under the message about a command line that cannot be run.
extern const char* const programUsage;

// Whether the arguments after the program's name ask for the usage: "--help" or "-h"
// anywhere among them, whatever else they hold.
bool asksForUsage(const QStringList& arguments);

} // namespace kestrova
