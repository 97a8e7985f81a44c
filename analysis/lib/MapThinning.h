#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrova {

struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    double value = 0.0;
    std::size_t order = 0; // of adding
};

// Points of a map cut down to one per cell of a square grid: the one with the highest value,
// so a spike is never hidden under the lower values around it. While more cells are taken
// than the drawing may hold, four cells merge into one (the side doubles).
//
// The window's map keeps the highest per pixel with PixelThinning, which gives a tie to the
// later point and thins points it is given whole. The report keeps the earlier of equal
// values and takes a track of any length one record at a time: its cells merge as they come,
// so its memory stays a few times maximumPoints cells. Going through PixelThinning instead
// would mean holding every point to hand them over last first.
class MapThinning {
public:
    // Cells of side cellSize from the origin; x and y below 0 count as 0.
    MapThinning(double cellSize, std::size_t maximumPoints);

    // A value that is not finite ranks below every finite one.
    void add(double x, double y, double value);
    // At most maximumPoints, in ascending value (ties in the order added): drawn in this
    // order, the highest lie on top.
    std::vector<MapPoint> points() const;
    // The side of a cell once points() fits.
    double cellSize() const;
    std::size_t added() const { return added_; }

private:
    using Cells = std::unordered_map<std::uint64_t, MapPoint>;
    static Cells merged(const Cells& cells);
    Cells fitted(double& size) const;
    std::uint64_t key(double x, double y) const;

    double baseSize_;
    std::size_t maximum_;
    int doublings_ = 0;
    Cells cells_;
    std::size_t added_ = 0;
};

} // namespace kestrova
