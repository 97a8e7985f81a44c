#pragma once

#include <QtGlobal>

namespace kestrova::bench {

// User + system processor time of this process, in seconds.
double ownCpuSeconds();

// User + system processor time of another process, from /proc/PID/stat; 0 when there is
// no such process (pid 0: the simulator runs inside this one).
double processCpuSeconds(qint64 pid);

} // namespace kestrova::bench
