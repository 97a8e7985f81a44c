#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova {

struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    double value = 0.0;
    std::size_t order = 0; // of adding
};

// Points of a picture cut down to one per cell of a square grid: the one with the highest
// value, so a spike is never hidden under the lower values around it. It is the window map's
// rule per pixel (PixelThinning), here per cell: while more cells are taken than the drawing
// may hold, the side of a cell doubles.
class MapThinning {
public:
    // Cells of side cellSize from the corner of a picture width x height units large (of a
    // picture more than 2048 cells across, cells of a 2048th of it); a point off the picture
    // counts at its nearest edge.
    MapThinning(double width, double height, double cellSize, std::size_t maximumPoints);

    // Values are kept as the floats the instrument logs; one that is not a finite number
    // ranks below every finite one.
    void add(double x, double y, double value);
    // At most maximumPoints, in ascending value (ties in the order added): drawn in this
    // order, the highest lie on top. A value that is not finite comes out as minus infinity.
    std::vector<MapPoint> points() const;
    // The side of a cell once points() fits.
    double cellSize() const;
    std::size_t added() const { return added_.size(); }

private:
    // A point as added: its number is its place among them.
    struct Added {
        double x, y;
        float value;
    };
    struct Fit {
        std::vector<std::uint32_t> kept; // numbers of added points
        double cellSize = 0.0;
    };
    const Fit& fitted() const;

    double width_;
    double height_;
    double baseSize_;
    std::size_t maximum_;
    std::vector<Added> added_;
    mutable std::optional<Fit> fit_;
};

} // namespace kestrova
