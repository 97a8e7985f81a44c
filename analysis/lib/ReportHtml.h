#pragma once

#include "OutputFile.h"

#include <string>
#include <string_view>

namespace kestrova {

// SVG units across a picture: the A4 text width (180 mm) at 96 units an inch, so that
// the text in the pictures prints at the size it is given.
constexpr double pictureWidth = 680.0;

// Between a number and its unit: a no-break space.
inline constexpr const char* unitSpace = "\xC2\xA0";

// Outside text (a probe name, a band name) as HTML content or attribute value: valid XML
// characters only, and the characters markup gives a meaning escaped.
void appendText(std::string& out, std::string_view text);
std::string escaped(std::string_view text);

// One of the report's texts with markup (argumentHtml) put in for its "%1".
std::string filled(const char* text, const std::string& argumentHtml);

// SVG coordinates: a tenth of a unit is finer than any screen or printer shows.
void appendCoordinate(std::string& out, double x);

// A KML colour (aabbggrr) as CSS wants it, #rrggbb; the grey of no range for any other text.
std::string cssColour(std::string_view kml);

// The report's page as it is written: its text is gathered here and handed to the file in
// pieces, so that the page is never held whole.
class ReportHtml {
public:
    explicit ReportHtml(OutputFile& file) : file_(file) {}

    std::string& text() { return text_; }
    // Hands the text gathered to the file once it makes a piece.
    void flush() { file_.writePiece(text_); }
    // Hands all of it to the file.
    void finish();

    // A picture's opening tag; label is markup.
    void svgOpen(const char* className, double width, double height, const std::string& label);
    // A picture's text; content is markup; extra, further attributes.
    void svgText(double x, double y, const std::string& content, const char* anchor = "start",
                 const char* extra = "");

private:
    OutputFile& file_;
    std::string text_;
};

} // namespace kestrova
