// Any bytes as a memory dump: always a track (nothing in a dump is an error). Every whole
// record is decoded on its own and fed to a model of the builder; the track must match it,
// and its KML and GPX must read back.

#include "TrackChecks.h"

#include "MemoryDump.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

using namespace kestrova;
using namespace kestrova::fuzz;

namespace {

void checkDecodedRecord(const MeasurementRecord& r) {
    if (r.pauseMarker) {
        FUZZ_CHECK(r.fixValid);
        return;
    }
    // Two ASCII digits from arbitrary bytes: 10 * (b0 - '0') + (b1 - '0').
    for (const RecordTime* t : {&r.gpsTime, &r.instrumentTime}) {
        FUZZ_CHECK(t->hour >= -528 && t->hour <= 2337);
        FUZZ_CHECK(t->minute >= -528 && t->minute <= 2337);
        FUZZ_CHECK(t->second >= -528.0f && t->second <= 2337.0f);
    }
    if (r.fixValid) {
        // A good date is six digits; the instrument date is at most one day off it.
        FUZZ_CHECK(r.gpsTime.day >= 0 && r.gpsTime.day <= 99);
        FUZZ_CHECK(r.gpsTime.month >= 0 && r.gpsTime.month <= 99);
        FUZZ_CHECK(r.gpsTime.year >= 0 && r.gpsTime.year <= 99);
        FUZZ_CHECK(r.latitude.hemisphere == North || r.latitude.hemisphere == South);
        if (r.gpsTime.month >= 1 && r.gpsTime.month <= 12) {
            FUZZ_CHECK(r.instrumentTime.month >= 1 && r.instrumentTime.month <= 12);
            // Day 0 and a day past the month's end roll over; a GPS day 00 moved back a
            // day is not a date either way and stays -1.
            FUZZ_CHECK(r.instrumentTime.day >= -1 && r.instrumentTime.day <= 31);
        }
    }
    FUZZ_CHECK(r.longitude.hemisphere == East || r.longitude.hemisphere == West);
    FUZZ_CHECK(r.latitude.minutes >= 0.0 && r.latitude.minutes < 70.0);
    FUZZ_CHECK(r.longitude.minutes >= 0.0 && r.longitude.minutes < 70.0);
    FUZZ_CHECK(r.unit >= VoltPerMetre && r.unit <= UnknownUnit);
    FUZZ_CHECK(r.batteryVoltage >= -128 * 0.0407f && r.batteryVoltage <= 127 * 0.0407f);
    FUZZ_CHECK(r.temperature >= -168.0f && r.temperature <= 87.0f);
    for (float a : r.acceleration)
        FUZZ_CHECK(a >= -32768.0f / 590 - 1e-3f && a <= 32767.0f / 590 + 1e-3f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LoggedTrack track = fromMemoryDump(bytes);

    const ProbeDescriptor block1 = readProbeDescriptor(bytes, 0);
    const ProbeDescriptor block2 = readProbeDescriptor(bytes, probeBlockSize);
    FUZZ_CHECK(block1.name.size() <= 42 && block2.name.size() <= 42);
    FUZZ_CHECK(block1.name.find('\0') == std::string::npos);
    FUZZ_CHECK(track.probeName == block1.name);
    FUZZ_CHECK(track.channelCount == channelCountOfProbe(block1.name));

    const std::size_t count = size > dumpHeaderSize ? (size - dumpHeaderSize) / dumpRecordSize : 0;
    std::vector<BuilderStep> steps;
    for (std::size_t k = 0; k < count; ++k) {
        const MeasurementRecord r =
            readDumpRecord(bytes, dumpHeaderSize + k * dumpRecordSize, block1, block2);
        checkDecodedRecord(r);
        steps.push_back({r, false});
    }
    // Reads past the end give zeros and stay inside the input.
    const MeasurementRecord beyond = readDumpRecord(bytes, size + 7, block1, block2);
    FUZZ_CHECK(!beyond.pauseMarker && !beyond.fixValid);

    checkFinishedTrack(track, steps);
    // Without discards a segment starts only at the beginning or after a pause.
    for (std::size_t i = 1; i < track.records.size(); ++i)
        FUZZ_CHECK(track.records[i].segmentStart == track.records[i - 1].pauseMarker);

    std::istringstream in(std::string(bytes), std::ios::binary);
    FUZZ_CHECK(fromMemoryDump(in).records.size() == track.records.size());

    // The writers cost a few milliseconds a call: only tracks with points are written.
    if (!track.records.empty())
        checkWritersRoundTrip(track);
    return 0;
}
