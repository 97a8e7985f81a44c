// Times the map's thinning for drawing (PixelThinning) on a 1000 x 800 viewport:
//   kestrova-map-bench [--runs N]
// for 100,000 and 600,000 points laid out three ways: a whole drive on screen (a road that
// meanders, as a survey looks when fitted to the window), the same drive zoomed in so most
// of it is off the screen, and points scattered evenly (no locality at all). Each figure is
// the median (and the best) of --runs thinnings (default 21) on one PixelThinning, its grid
// reused as the map reuses it between paints; the first thinning, which makes the grid, is
// shown apart.
// Then live points added one at a time to the thinned 600,000.
// One "key=value" line per figure.

#include "PixelThinning.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

constexpr int width = 1000;
constexpr int height = 800;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Values like a field meter's, a few without one.
float valueOf(std::mt19937& random) {
    std::uniform_real_distribution<float> field(0.1f, 8.0f);
    std::uniform_int_distribution<int> gap(0, 99);
    return gap(random) == 0 ? std::numeric_limits<float>::quiet_NaN() : field(random);
}

std::vector<ScreenPoint> drive(std::size_t count, float zoom, unsigned seed) {
    std::mt19937 random(seed);
    // A road that meanders 60,000 pixels inside the drawing area, bouncing off its edges,
    // whatever the number of points: more points are denser, not a longer drive. The
    // heading turns by the same amount per pixel travelled at any density. Zoomed in, the
    // same drive is drawn larger about the viewport's centre.
    const float step = 60000.0f / float(count);
    std::normal_distribution<float> turn(0.0f, 0.1f * std::sqrt(step));
    std::vector<ScreenPoint> points;
    points.reserve(count);
    float x = width / 2.0f, y = height / 2.0f, heading = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        heading += turn(random);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
        if (x < 0 || x >= width) {
            heading = 3.14159f - heading;
            x = std::clamp(x, 0.0f, width - 0.01f);
        }
        if (y < 0 || y >= height) {
            heading = -heading;
            y = std::clamp(y, 0.0f, height - 0.01f);
        }
        points.push_back({(x - width / 2.0f) * zoom + width / 2.0f,
                          (y - height / 2.0f) * zoom + height / 2.0f, valueOf(random)});
    }
    return points;
}

std::vector<ScreenPoint> scattered(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(0.0f, float(width));
    std::uniform_real_distribution<float> down(0.0f, float(height));
    std::vector<ScreenPoint> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.push_back({across(random), down(random), valueOf(random)});
    return points;
}

void measure(const char* layout, const std::vector<ScreenPoint>& points, int runs) {
    PixelThinning thinning;
    const double first = seconds([&] { thinning.thin(points, width, height); });
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds([&] { thinning.thin(points, width, height); }));
    std::printf("thin layout=%s points=%zu kept=%zu first_ms=%.2f median_ms=%.2f best_ms=%.2f "
                "points_per_s=%.0f\n",
                layout, points.size(), thinning.kept().size(), first * 1e3, median(times) * 1e3,
                *std::min_element(times.begin(), times.end()) * 1e3, points.size() / median(times));
}

} // namespace

int main(int argc, char** argv) {
    int runs = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));

    for (std::size_t count : {std::size_t(100000), std::size_t(600000)}) {
        measure("drive", drive(count, 1.0f, 1), runs);
        measure("drive-zoomed-in", drive(count, 8.0f, 1), runs);
        measure("scattered", scattered(count, 2), runs);
    }

    // Live points on the thinned survey, each near the last as a moving car's are: a million
    // of them timed together (a clock read per point would cost more than the point), on a
    // fresh copy of the thinned survey each run.
    const std::vector<ScreenPoint> survey = drive(600000, 1.0f, 1);
    PixelThinning thinned;
    thinned.thin(survey, width, height);
    const std::vector<ScreenPoint> live = drive(1000000, 1.0f, 3);
    std::vector<double> times;
    std::size_t taken = 0;
    for (int run = 0; run < std::max(1, runs / 4); ++run) {
        PixelThinning thinning = thinned;
        taken = 0;
        times.push_back(seconds([&] {
            for (std::size_t i = 0; i < live.size(); ++i)
                taken += thinning.add(survey.size() + i, live[i]) ? 1 : 0;
        }));
    }
    std::printf("add points=%zu onto=%zu taken=%zu ns_per_point=%.1f\n", live.size(), survey.size(),
                taken, median(times) / live.size() * 1e9);
    return 0;
}
