// Times the export library's phases on one input:
//   kestrova-bench text|dump INPUT              parse only
//   kestrova-bench gpx|kml text|dump INPUT OUT  parse once, then time the writer
// Each timed phase runs --runs times (default 5); the median is reported as one
// "key=value" line that bench/run.sh collects.

#include "GpxWriter.h"
#include "InputBytes.h"
#include "KmlWriter.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double timeRuns(int runs, F&& work) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(seconds);
}

LoggedTrack parse(const std::string& kind, const std::string& bytes) {
    return kind == "dump" ? fromMemoryDump(std::string_view(bytes))
                          : fromText(std::string_view(bytes));
}

std::uintmax_t fileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

int usage() {
    std::cerr << "usage: kestrova-bench text|dump INPUT [--runs N]\n"
                 "       kestrova-bench gpx|kml text|dump INPUT OUT [--runs N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int runs = 5;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs") {
            runs = std::max(1, std::atoi(args[i + 1].c_str()));
            args.erase(args.begin() + i, args.begin() + i + 2);
            break;
        }
    }
    if (args.empty())
        return usage();
    const std::string phase = args[0];
    const bool writer = phase == "gpx" || phase == "kml";
    if ((!writer && args.size() != 2) || (writer && args.size() != 4))
        return usage();
    const std::string kind = writer ? args[1] : phase;
    const std::string input = writer ? args[2] : args[1];

    std::ifstream in(input, std::ios::binary);
    const std::optional<std::string> bytes = readAllBytes(in);
    if (!bytes) {
        std::cerr << "cannot read " << input << "\n";
        return 4;
    }

    if (!writer) {
        std::size_t records = 0;
        const double s = timeRuns(runs, [&] { records = parse(kind, *bytes).records.size(); });
        std::printf("phase=parse-%s records=%zu bytes=%zu seconds=%.4f records_per_s=%.0f "
                    "mb_per_s=%.1f\n",
                    kind.c_str(), records, bytes->size(), s, records / s, bytes->size() / s / 1e6);
        return 0;
    }

    const LoggedTrack track = parse(kind, *bytes);
    std::size_t points = 0;
    for (const MeasurementRecord& r : track.records)
        points += r.pauseMarker ? 0 : 1;
    const std::string out = args[3];
    std::uintmax_t outBytes = 0;
    bool ok = true;
    double s = 0;
    if (phase == "gpx") {
        const std::string folder = out + "/";
        s = timeRuns(runs, [&] { ok = exportGpx(folder, "bench", track) && ok; });
        for (const std::string& f : gpxFileNames(folder, "bench", track))
            outBytes += fileSize(f);
    } else {
        const std::vector<ColourLevel> levels = defaultColourLevels();
        s = timeRuns(runs, [&] { ok = exportKml(out, track, levels, {2, 1, 1, 1}) && ok; });
        outBytes = fileSize(out);
    }
    if (!ok) {
        std::cerr << "cannot write " << out << "\n";
        return 5;
    }
    const double placemarks = static_cast<double>(points) * track.channelCount;
    std::printf("phase=%s-%s records=%zu placemarks=%.0f out_bytes=%ju seconds=%.4f "
                "placemarks_per_s=%.0f out_mb_per_s=%.1f\n",
                phase.c_str(), kind.c_str(), points, placemarks, outBytes, s, placemarks / s,
                outBytes / s / 1e6);
    return 0;
}
