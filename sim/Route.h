#pragma once

// The road the simulated vehicle drives: waypoints in decimal degrees, driven in order and
// back to the first, round and round. Distances use a local flat-earth approximation,
// plenty for a town-sized route.

#include <vector>

namespace kestrova::sim {

struct GeoPoint {
    double latitude = 0.0;  // decimal degrees, negative south
    double longitude = 0.0; // decimal degrees, negative west
};

class Route {
public:
    // At least one waypoint; a single one (or all equal) makes a vehicle that stands still.
    explicit Route(std::vector<GeoPoint> waypoints);

    struct Place {
        GeoPoint position;
        double course = 0.0; // degrees clockwise from north, 0 <= course < 360
    };

    // Length of one lap in metres, the leg back to the first waypoint included.
    double lapLength() const { return lapLength_; }
    // Where the vehicle is after driving the given number of metres from the first waypoint.
    Place at(double distance) const;
    const std::vector<GeoPoint>& waypoints() const { return waypoints_; }

    static constexpr double metresPerDegree = 111320.0;

private:
    struct Leg {
        GeoPoint from, to;
        double start = 0.0; // distance along the lap where the leg begins
        double length = 0.0;
        double course = 0.0;
    };
    std::vector<GeoPoint> waypoints_;
    std::vector<Leg> legs_;
    double lapLength_ = 0.0;
};

// A loop of about 3.4 km through a town centre.
std::vector<GeoPoint> defaultRoute();

} // namespace kestrova::sim
