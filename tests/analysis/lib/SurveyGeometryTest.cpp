#include "SurveyGeometry.h"
#include "SurveyTracks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrova {
namespace {

TEST(SurveyGeometry, GreatCircleDistances) {
    EXPECT_NEAR(greatCircleMetres(0, 0, 0, 1), earthRadiusM * 3.14159265358979323846 / 180, 1e-6);
    EXPECT_EQ(greatCircleMetres(45.5, 9.25, 45.5, 9.25), 0.0);
    // Across the antimeridian the short way round.
    EXPECT_NEAR(greatCircleMetres(0, 179.5, 0, -179.5), greatCircleMetres(0, 0, 0, 1), 1e-6);
}

// Segments of two, three and one records with pauses between: each step is the way from the
// previous record of its segment, the first of a segment none, and only the records that do
// not open a segment are drawn.
TEST(SurveyGeometry, StepsWithinSegmentsAndTheDrawnRecords) {
    const LoggedTrack track = test::segmentedSurvey({2, 3, 1});
    std::vector<int> segments;
    std::vector<double> steps;
    std::vector<bool> drawn;
    forEachSurveyStep(track, [&](const MeasurementRecord& record, int segment, double step) {
        segments.push_back(segment);
        steps.push_back(step);
        drawn.push_back(isDrawn(record));
    });
    // Record k lies at [k,k].
    const auto way = [](int from) { return greatCircleMetres(from, from, from + 1, from + 1); };
    EXPECT_EQ(segments, (std::vector<int>{1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(steps, (std::vector<double>{0.0, way(1), 0.0, way(3), way(4), 0.0}));
    EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, true, true, false}));
    // A pause marker is no survey record, and is never drawn.
    EXPECT_FALSE(isDrawn(MeasurementRecord::makePauseMarker()));
}

// The doubles nearest the decimal steps, compared exactly: a step must write as it reads.
TEST(SurveyGeometry, NiceStepsAtMostAndAtLeast) {
    struct Case {
        double x;
        NiceStep atMost, atLeast;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{
             {1.0, {1.0, 0}, {1.0, 0}},
             {7.0, {5.0, 0}, {10.0, 0}},
             {3.0, {2.0, 0}, {5.0, 0}},
             {1000.0, {1000.0, 0}, {1000.0, 0}}, // log10 of 1000 computes a hair under 3
             {999.999, {500.0, 0}, {1000.0, 0}},
             {0.3, {0.2, 1}, {0.5, 1}}, // not 2 * 0.1, which is a hair off 0.2
             {0.1, {0.1, 1}, {0.1, 1}},
             {0.09999999999999999, {0.05, 2}, {0.1, 1}},
             {0.7, {0.5, 1}, {1.0, 0}},
             {0.012, {0.01, 2}, {0.02, 2}},
             {0.00006, {0.00005, 5}, {0.0001, 4}},
             {123456.0, {100000.0, 0}, {200000.0, 0}},
             {0.0, {1.0, 0}, {1.0, 0}},
             {-3.0, {1.0, 0}, {1.0, 0}},
             {nan, {1.0, 0}, {1.0, 0}},
             {inf, {1.0, 0}, {1.0, 0}},
         }) {
        const NiceStep below = niceStepAtMost(c.x);
        const NiceStep above = niceStepAtLeast(c.x);
        EXPECT_EQ(below.value, c.atMost.value) << c.x;
        EXPECT_EQ(below.decimals, c.atMost.decimals) << c.x;
        EXPECT_EQ(above.value, c.atLeast.value) << c.x;
        EXPECT_EQ(above.decimals, c.atLeast.decimals) << c.x;
    }
}

} // namespace
} // namespace kestrova
