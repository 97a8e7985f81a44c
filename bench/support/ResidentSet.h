#pragma once

namespace kestrova::bench {

// VmRSS and VmHWM of this process, in kB.
struct ResidentSet {
    long current = 0;
    long peak = 0;
};

// Read from /proc/self/status; zeros when it cannot be read.
ResidentSet residentSet();

} // namespace kestrova::bench
