/*
 * Splits a closed loop of waypoints into legs once, in the constructor, so that a distance driven
 * can be turned into a position and course without changing any state. Each stored leg knows where
 * on the lap it begins.
 */
#include "Route.h"

#include <cmath>
#include <utility>

namespace kestrova::sim {

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * pi / 180.0;
}

} // namespace

Route::Route(std::vector<GeoPoint> waypoints) : waypoints_(std::move(waypoints)) {
    if (waypoints_.empty())
        waypoints_.push_back(GeoPoint{});
    for (std::size_t i = 0; i < waypoints_.size(); ++i) {
        Leg leg;
        leg.from = waypoints_[i];
        leg.to = waypoints_[(i + 1) % waypoints_.size()];
        const double north = (leg.to.latitude - leg.from.latitude) * metresPerDegree;
        const double east = (leg.to.longitude - leg.from.longitude) * metresPerDegree *
                            std::cos(radians((leg.from.latitude + leg.to.latitude) / 2));
        leg.length = std::hypot(north, east);
        // Repeated waypoints give no leg, so at() never divides by a zero length.
        if (leg.length <= 0.0)
            continue;
        // With north as the second argument the angle runs clockwise from north: due west gives
        // -90, stored as 270.
        double course = std::atan2(east, north) * 180.0 / pi;
        if (course < 0)
            course += 360.0;
        leg.course = course;
        leg.start = lapLength_;
        lapLength_ += leg.length;
        legs_.push_back(leg);
    }
}

Route::Place Route::at(double distance) const {
    Place place;
    place.position = waypoints_.front();
    if (legs_.empty() || !std::isfinite(distance))
        return place;
    // fmod keeps the sign: on a 3000 m lap, -100 stays -100 and then becomes 2900.
    distance = std::fmod(distance, lapLength_);
    if (distance < 0)
        distance += lapLength_;
    // Few legs: a linear walk is fine.
    const Leg* leg = &legs_.back();
    for (const Leg& l : legs_) {
        if (distance < l.start + l.length) {
            leg = &l;
            break;
        }
    }
    // If rounding puts the distance at the lap's end, the last leg is used and the factor stops at
    // 1.
    const double f = std::min(1.0, std::max(0.0, (distance - leg->start) / leg->length));
    place.position.latitude = leg->from.latitude + f * (leg->to.latitude - leg->from.latitude);
    place.position.longitude = leg->from.longitude + f * (leg->to.longitude - leg->from.longitude);
    place.course = leg->course;
    return place;
}

std::vector<GeoPoint> defaultRoute() {
    return {{45.6872, 9.6686}, {45.6905, 9.6742}, {45.6950, 9.6710},
            {45.6968, 9.6620}, {45.6931, 9.6571}, {45.6889, 9.6603}};
}

} // namespace kestrova::sim
