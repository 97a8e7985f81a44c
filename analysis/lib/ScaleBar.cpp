#include "ScaleBar.h"

#include "NumberText.h"
#include "SurveyGeometry.h"

#include <algorithm>

#include <cmath>

namespace kestrova {

ScaleBar ScaleBar::fitting(double metresPerPixel, double wantedPixels) {
    const double most = metresPerPixel * wantedPixels;
    if (!std::isfinite(most) || !(metresPerPixel > 0.0) || !(wantedPixels > 0.0))
        return {};
    // A length that fits but for the last bit of a product (10 m a pixel over 100 pixels)
    // is taken: the tolerance is far below any length a bar shows.
    const NiceStep step = niceStepAtMost(most * (1.0 + 1e-9));
    return {step.value, step.value / metresPerPixel, step.decimals};
}

std::string ScaleBar::label(char decimalSeparator, std::string_view space) const {
    const bool kilometres = metres >= 1000.0;
    std::string text = fixedText(kilometres ? metres / 1000.0 : metres, kilometres ? 0 : decimals);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    text += space;
    text += kilometres ? "km" : "m";
    return text;
}

} // namespace kestrova
