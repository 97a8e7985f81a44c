#include "PixelLevel.h"
#include "PixelThinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace kestrova;

namespace {

const float noValue = std::numeric_limits<float>::quiet_NaN();

// A drive of n points at zoom 0 coordinates: runs of points on one spot (stops), small steps,
// values with ties and the odd NaN.
struct Drive {
    std::vector<WorldPixel> places;
    std::vector<float> values;
};

Drive drive(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-2e-5, 2e-5);
    std::uniform_int_distribution<int> level(0, 6);
    std::uniform_int_distribution<int> stop(0, 9);
    Drive d;
    WorldPixel at{136.5, 95.25};
    for (std::size_t i = 0; i < n; ++i) {
        if (stop(random) != 0) {
            at.x += step(random);
            at.y += step(random);
        }
        d.places.push_back(at);
        const int v = level(random);
        d.values.push_back(v == 6 ? noValue : float(v));
    }
    return d;
}

// The rule said plainly, pixel by pixel in index order.
std::set<std::uint32_t> byTheRule(const Drive& d, int zoom) {
    const double scale = std::exp2(zoom);
    std::map<std::pair<long long, long long>, std::uint32_t> holder;
    for (std::uint32_t i = 0; i < d.places.size(); ++i) {
        const std::pair<long long, long long> pixel{(long long)std::floor(d.places[i].x * scale),
                                                    (long long)std::floor(d.places[i].y * scale)};
        auto it = holder.find(pixel);
        if (it == holder.end()) {
            holder.emplace(pixel, i);
            continue;
        }
        const float held = d.values[it->second], v = d.values[i];
        if (std::isnan(v) ? std::isnan(held) : (std::isnan(held) || v >= held))
            it->second = i;
    }
    std::set<std::uint32_t> winners;
    for (const auto& h : holder)
        winners.insert(h.second);
    return winners;
}

std::set<std::uint32_t> thinnedView(const Drive& d, const std::vector<std::uint32_t>& which,
                                    int zoom, double originX, double originY) {
    const double scale = std::exp2(zoom);
    std::vector<ScreenPoint> screen;
    for (std::uint32_t i : which)
        screen.push_back({float(d.places[i].x * scale - originX),
                          float(d.places[i].y * scale - originY), d.values[i]});
    PixelThinning thinning;
    thinning.thin(screen, 640, 480);
    std::set<std::uint32_t> kept;
    for (std::uint32_t k : thinning.kept())
        kept.insert(which[k]);
    return kept;
}

} // namespace

TEST(PixelLevel, KeepsThePointEachPixelOfTheLevelKeeps) {
    const Drive d = drive(20000, 7);
    for (int zoom : {10, 14, 17, 20}) {
        SCOPED_TRACE(zoom);
        const std::vector<std::uint32_t> level =
            pixelLevel(d.places.data(), d.values.data(), d.places.size(), zoom);
        EXPECT_TRUE(std::is_sorted(level.begin(), level.end()));
        EXPECT_EQ(std::set<std::uint32_t>(level.begin(), level.end()), byTheRule(d, zoom));
    }
}

TEST(PixelLevel, AViewOnTheLevelsGridThinsItToWhatAllPointsThinTo) {
    const Drive d = drive(30000, 11);
    std::vector<std::uint32_t> all(d.places.size());
    for (std::uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    const int zoom = 15;
    const std::vector<std::uint32_t> level =
        pixelLevel(d.places.data(), d.values.data(), d.places.size(), zoom);
    ASSERT_LT(level.size(), all.size() / 2) << "a level worth having";
    const double scale = std::exp2(zoom);
    const double middleX = std::floor(d.places[15000].x * scale);
    const double middleY = std::floor(d.places[15000].y * scale);
    // Views whose origin is a whole pixel, all over the drive.
    for (double dx : {-320.0, -100.0, 0.0, 211.0})
        for (double dy : {-240.0, -7.0, 90.0}) {
            SCOPED_TRACE(dx);
            SCOPED_TRACE(dy);
            EXPECT_EQ(thinnedView(d, level, zoom, middleX + dx, middleY + dy),
                      thinnedView(d, all, zoom, middleX + dx, middleY + dy));
        }
}

TEST(PixelLevel, PlacesOffTheWorldAreLeftOut) {
    const std::vector<WorldPixel> places{{-1.0, 10.0}, {10.0, 10.0}, {noValue, 3.0}, {10.0, 1e300}};
    const std::vector<float> values{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(pixelLevel(places.data(), values.data(), places.size(), 3),
              std::vector<std::uint32_t>{1});
    EXPECT_TRUE(pixelLevel(places.data(), values.data(), 0, 3).empty());
}
