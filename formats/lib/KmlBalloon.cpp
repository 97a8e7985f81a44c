/*
 * Builds the two HTML pieces of a map balloon: the template shared by the point styles, and the
 * readings table of a single record. The measured value is not in the table; it reaches the
 * balloon through the placemark's name, which the template shows above the description.
 */
#include "KmlBalloon.h"

#include "NumberText.h"

namespace kestrova {

namespace {

// Sizes the logo and the readings table of the balloon.
const char* const balloonStyle =
    "<style> svg {width: 300px; height: 100px}table {width: 300px}th {text-align:left; "
    "padding-right: 5px}tr:nth-child(even) {background-color:#f2f2f2}</style>";
// $[name] and $[description] are filled in by the map viewer from the placemark.
const char* const balloonTail = "<h2>$[name]</h2>$[description]";

} // namespace

// Kept byte for byte equal to resources/icon/icon/Logo.svg (a test compares them).
const std::string logoSvg = R"logo(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 100">
<path fill="#1b4f72" d="M50 38L54 42L56 49L97 36L64 58L57 63L63 85L50 80L37 85L43 63L36 58L3 36L44 49L46 42z"/>
<path fill="#e67e22" d="M37 29.1A17 17 0 0 1 63 29.1L59.2 32.3A12 12 0 0 0 40.8 32.3zM28.6 22A28 28 0 0 1 71.4 22L67.6 25.2A23 23 0 0 0 32.4 25.2z"/>
<path fill="#1b4f72" d="M106 36h5v34h-5zM125 36L130 36L114 52L109 52zM109 52L114 52L130 70L125 70zM133 48h18v5h-18zM133 48h5v22h-5zM133 65h18v5h-18zM146 48h5v12h-5zM133 57h18v4h-18zM155 48h18v5h-18zM155 48h5v11h-5zM155 57h18v4h-18zM168 57h5v13h-5zM155 65h18v5h-18zM181 40h5v30h-5zM177 48h14v5h-14zM181 65h11v5h-11zM195 48h5v22h-5zM195 48h16v5h-16zM214 48h18v5h-18zM214 65h18v5h-18zM214 48h5v22h-5zM227 48h5v22h-5zM236 48L241 48L249 70L244 70zM252 48L257 48L249 70L244 70zM260 48h18v5h-18zM273 48h5v22h-5zM260 57h18v4h-18zM260 57h5v13h-5zM260 65h18v5h-18z"/>
</svg>
)logo";

// logoSvg is a string object built at program start, so calling this from another file's static
// initialiser could use it before it exists. The result is raw markup and has to be stored as
// CDATA or escaped.
std::string makeBalloonTemplate() {
    std::string text = balloonStyle;
    text += logoSvg;
    text += balloonTail;
    return text;
}

std::string makePointDescription(const MeasurementRecord& record) {
    std::string html;
    html.reserve(400);
    html += "<table><tr><th>Date and time: </th><td>";
    // Each literal closes one cell and opens the next row, so a new reading must go between two
    // literals. The fields are numbers and a formatted time, added without HTML escaping; free
    // text would need it.
    html += formatRecordTime(record.instrumentTime);
    html += "</td></tr><tr><th>Temperature: </th><td>";
    appendTruncated(html, record.temperature);
    // The degree sign is U+00B0 in UTF-8.
    html += " C\xC2\xB0 </td></tr><tr><th>Relative humidity: </th><td>";
    appendTruncated(html, record.relativeHumidity);
    html += " % </td></tr><tr><th>Battery: </th><td>";
    // Two decimals are kept even when they are zero: 3.7 shows as 3.70 V.
    appendFixed(html, record.batteryVoltage, 2);
    html += " V </td></tr><tr><th>Speed: </th><td>";
    // Knots to km/h.
    appendTruncated(html, record.speedKnots * 1.852);
    html += " km/h </td></tr><tr><th>Acceleration x: </th><td>";
    appendFixed(html, record.acceleration[0], 2);
    html += " g </td></tr><tr><th>Acceleration y: </th><td>";
    appendFixed(html, record.acceleration[1], 2);
    html += " g </td></tr><tr><th>Acceleration z: </th><td>";
    appendFixed(html, record.acceleration[2], 2);
    html += " g </td></tr></table>";
    return html;
}

} // namespace kestrova
