#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// A scale bar of a round length: 1, 2 or 5 times a power of ten metres.
struct ScaleBar {
    double metres = 0.0;
    double pixels = 0.0;
    // Decimals that write metres exactly (0.5 m needs one).
    int decimals = 0;

    // The longest round length not wider than wantedPixels at metresPerPixel; none (zero)
    // for a scale that is not a positive number.
    static ScaleBar fitting(double metresPerPixel, double wantedPixels);

    // The bar's length as every map writes it: whole kilometres from 1 km, else metres with
    // its decimals ("2 km", "500 m", "0.5 m"), the number and the unit parted by space.
    std::string label(char decimalSeparator = '.', std::string_view space = " ") const;
};

} // namespace kestrova
