/*
 * Builds records from the constructor's defaults, which at() and pause() then change in a few
 * fields, and gathers them with the probe blocks in one image. The builder's calls return the
 * builder itself, so they chain, and records stay in the order they were added.
 */
#include "DumpBuilder.h"

namespace kestrova::test {

namespace {

// hhmmss of a count of seconds within a day.
std::string clockText(int seconds) {
    // Wraps past midnight, so a long drive goes from 235959 to 000000 while its gpsDate stays the
    // same.
    seconds %= 86400;
    return sim::twoDigitTriple(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace

DumpRecord::DumpRecord() {
    battery = 97;
    temperature = 62;
    humidity = 40;
    instrumentTime = "100000";
    gpsDate = "050320";
    gpsTime = "090000";
}

DumpRecord DumpRecord::at(double latitude, double longitude) {
    DumpRecord r;
    r.raw = {150, 40, 30, 60};
    r.latitude = DumpCoordinate::fromDegrees(latitude);
    r.longitude = DumpCoordinate::fromDegrees(longitude);
    return r;
}

DumpRecord DumpRecord::pause() {
    DumpRecord r;
    r.pauseFlag = 1;
    return r;
}

std::string encodeProbeBlock(const DumpProbe& probe) {
    return sim::encodeProbeBlock(probe);
}

std::string encodeDumpRecord(const DumpRecord& record) {
    return sim::encodeMemoryRecord(record);
}

DumpBuilder& DumpBuilder::block1(const DumpProbe& probe) {
    // A second call replaces the block, whereas add() appends.
    image_.block1 = probe;
    return *this;
}

DumpBuilder& DumpBuilder::block2(const DumpProbe& probe) {
    image_.block2 = probe;
    return *this;
}

DumpBuilder& DumpBuilder::add(const DumpRecord& record) {
    image_.records.push_back(record);
    return *this;
}

DumpBuilder& DumpBuilder::addPause() {
    return add(DumpRecord::pause());
}

DumpBuilder& DumpBuilder::addDrive(const std::vector<std::pair<double, double>>& positions) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
        DumpRecord r = DumpRecord::at(positions[k].first, positions[k].second);
        // The index is the second of the drive, with the instrument clock an hour ahead: k = 75
        // gives 090115 and 100115.
        r.gpsTime = clockText(9 * 3600 + static_cast<int>(k));
        r.instrumentTime = clockText(10 * 3600 + static_cast<int>(k));
        add(r);
    }
    return *this;
}

} // namespace kestrova::test
