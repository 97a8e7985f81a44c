#pragma once

namespace kestrova::bench {

struct AcquisitionOptions;
class AcquisitionRig;

// One function per mode of the acquisition benchmark. Each presses Start on the rig's
// connected window as a user does, has Stop pressed from a timer, and prints its figures
// as key=value lines; the memory and soak modes print one line per sample as they go.

// Processor time over options.amount seconds, from 5 s after Start.
int runCpu(AcquisitionRig& rig, const AcquisitionOptions& options);
// Resident set every options.sampleSeconds for options.amount minutes.
int runMemory(AcquisitionRig& rig, const AcquisitionOptions& options);
// From a block's end on the port to its value on screen, for options.amount blocks.
int runLatency(AcquisitionRig& rig, const AcquisitionOptions& options);
// The memory mode with line faults and a user at random moments, then Stop and the count
// of logged blocks against those sent.
int runSoak(AcquisitionRig& rig, const AcquisitionOptions& options);

} // namespace kestrova::bench
