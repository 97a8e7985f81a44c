/*
 * Builds the report's markup: escaping for outside text, number and colour formats, and SVG tags.
 * ReportHtml gathers the markup in text_, which callers also append to directly through text().
 * flush() passes it on in pieces, and finish() must come last to hand over the rest.
 */
#include "ReportHtml.h"

#include "LevelRanges.h"
#include "NumberText.h"
#include "ReportTexts.h"
#include "SafeText.h"

#include <cmath>

namespace kestrova {

void appendText(std::string& out, std::string_view text) {
    for (char c : xmlText(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    appendText(out, text);
    return out;
}

// The text is escaped before the argument goes in, so the argument's tags survive. It must
// therefore be escaped by the caller.
std::string filled(const char* text, const std::string& argumentHtml) {
    return substituted(escaped(text).c_str(), argumentHtml);
}

void appendCoordinate(std::string& out, double x) {
    // Values that round to zero are set to it, or -0.04 would print with a minus sign.
    appendFixed(out, std::abs(x) < 0.05 ? 0.0 : x, 1);
}

std::string cssColour(std::string_view kml) {
    std::string rgb = rgbColour(kml);
    return rgb.empty() ? unclassifiedRgb : rgb;
}

void ReportHtml::finish() {
    file_.write(text_);
    text_.clear();
}

// className and label are put in as they stand, so a label from outside text needs escaped()
// first.
void ReportHtml::svgOpen(const char* className, double width, double height,
                         const std::string& label) {
    text_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"picture ";
    text_ += className;
    text_ += "\" viewBox=\"0 0 ";
    appendCoordinate(text_, width);
    text_ += " ";
    appendCoordinate(text_, height);
    text_ += "\" role=\"img\" aria-label=\"" + label + "\">\n";
}

void ReportHtml::svgText(double x, double y, const std::string& content, const char* anchor,
                         const char* extra) {
    text_ += "<text x=\"";
    appendCoordinate(text_, x);
    text_ += "\" y=\"";
    appendCoordinate(text_, y);
    text_ += "\"";
    // "start" is what SVG assumes without the attribute. The string_view compares the characters,
    // not the pointers.
    if (std::string_view(anchor) != "start") {
        text_ += " text-anchor=\"";
        text_ += anchor;
        text_ += "\"";
    }
    // This follows a closing quote directly, so extra has to begin with a space.
    text_ += extra;
    text_ += ">" + content + "</text>\n";
}

} // namespace kestrova
