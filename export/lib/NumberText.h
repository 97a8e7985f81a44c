#pragma once

// Locale-independent number conversions shared by the parsers and the writers.
// The host program may set any C locale (Qt does on start-up); none of these follow it.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

// The longest leading decimal number (sign, digits, point, exponent) as a float.
// Throws ParseError when the text does not start with a number or the number is out of range.
float parseFloatPrefix(std::string_view text);
// As parseFloatPrefix, but an empty text gives 0.
float parseFloatField(std::string_view text);
// The longest leading decimal integer (optional sign). Throws ParseError as above.
std::int32_t parseIntPrefix(std::string_view text);

// Appends x in fixed notation with the given number of decimals ("%.2f").
void appendFixed(std::string& out, double x, int decimals);
// Appends x in general notation with the given significant digits ("%.17g", "%.15g", "%g").
void appendGeneral(std::string& out, double x, int significantDigits);
// Appends x truncated toward zero, written as an integer ("-3" for -3.7, "0" for -0.2).
void appendTruncated(std::string& out, double x);

std::string fixedText(double x, int decimals);
std::string generalText(double x, int significantDigits);

} // namespace kestrova
