#pragma once

#include <cstddef>
#include <vector>

namespace kestrova {

struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

// A line of values against a position, cut down to what a chart of a given width can show:
// per column the lowest and the highest value, in the order they came. However many points
// go in, at most two per column come out, and no peak or dip is lost between them.
class ChartThinning {
public:
    // Columns of equal width from xFrom to xTo; an x outside counts in the nearest one.
    ChartThinning(double xFrom, double xTo, std::size_t columns);

    // Points with a value that is not finite are left out.
    void add(double x, double y);
    // By column, within one in the order added.
    std::vector<ChartPoint> points() const;
    std::size_t added() const { return added_; }

private:
    struct Column {
        ChartPoint low, high;
        std::size_t lowOrder = 0, highOrder = 0;
        bool used = false;
    };

    double from_;
    double width_; // of one column
    std::vector<Column> columns_;
    std::size_t added_ = 0;
};

} // namespace kestrova
