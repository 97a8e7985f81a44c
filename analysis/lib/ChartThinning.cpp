/*
 * Sorts points into columns of equal width and keeps the lowest and highest of each. add() picks
 * the column and updates its extremes; points() reads the columns from left to right. The order
 * numbers taken from added_ let it put low and high back in sequence.
 */
#include "ChartThinning.h"

#include <cmath>

namespace kestrova {

ChartThinning::ChartThinning(double xFrom, double xTo, std::size_t columns)
    : from_(xFrom), columns_(columns == 0 ? 1 : columns) {
    const double span = xTo - xFrom;
    // A chart of one point still has a column to put it in.
    width_ = span > 0.0 && std::isfinite(span) ? span / double(columns_.size()) : 1.0;
}

void ChartThinning::add(double x, double y) {
    if (!std::isfinite(y))
        return;
    // From 0 to 100 in 50 columns the width is 2, so x = 100 gives 50 and is put in column 49. An
    // x that is not a number fails both tests and stays in column 0.
    const double at = std::floor((x - from_) / width_);
    std::size_t index = 0;
    if (at >= double(columns_.size()))
        index = columns_.size() - 1;
    else if (at > 0.0)
        index = static_cast<std::size_t>(at);
    Column& column = columns_[index];
    const std::size_t order = added_++;
    const ChartPoint point{x, y};
    if (!column.used) {
        // A lone point is both extremes under one order number, by which points() knows to list it
        // once.
        column = Column{point, point, order, order, true};
        return;
    }
    if (y < column.low.y) {
        column.low = point;
        column.lowOrder = order;
    }
    if (y > column.high.y) {
        column.high = point;
        column.highOrder = order;
    }
}

std::vector<ChartPoint> ChartThinning::points() const {
    std::vector<ChartPoint> out;
    for (const Column& column : columns_) {
        if (!column.used)
            continue;
        if (column.lowOrder == column.highOrder) {
            out.push_back(column.low);
        } else if (column.lowOrder < column.highOrder) {
            out.push_back(column.low);
            out.push_back(column.high);
        } else {
            out.push_back(column.high);
            out.push_back(column.low);
        }
    }
    return out;
}

} // namespace kestrova
