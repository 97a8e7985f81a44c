#pragma once

#include "PixelThinning.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova {

// The marks of a map's points. Dots are stamped, one image per colour: far quicker than
// drawing ellipses. Each comes with an outline, and plain for dots that overlap their neighbours,
// where an outline would darken the line they form; a plain dot of a pale fill keeps an edge
// of its own shade, so it still shows on white (MapScene::edgeOf).
class MapDots {
public:
    static constexpr int radius = 4;

    // The dots of these colours for a device pixel ratio; made anew only when either changed.
    void make(const std::vector<QColor>& colours, qreal ratio);
    // The dot of a colour (the last one's beyond them), as made last.
    const QImage& dot(std::size_t colour, bool outlined) const {
        const std::vector<QImage>& set = outlined ? outlined_ : plain_;
        return set[std::min(colour, set.size() - 1)];
    }

    // Small squares of the points' colours instead of dots, written straight into an image
    // of four-byte pixels, for views too dense for dots: the points numbered indexes[i], at
    // screen[k] in the colour colourOf[which[k]] (beyond the colours: the last one's). A pale
    // square is ringed in its edge.
    void drawSquares(QImage& image, const ScreenPoint* screen, const std::uint32_t* which,
                     const std::uint8_t* colourOf, const std::uint32_t* indexes,
                     std::size_t count) const;

private:
    std::vector<QColor> colours_;
    qreal ratio_ = 0.0;
    std::vector<QImage> outlined_;
    std::vector<QImage> plain_;
};

} // namespace kestrova
