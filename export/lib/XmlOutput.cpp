#include "XmlOutput.h"

#include <string_view>

namespace kestrova {

namespace {

constexpr const char* placeholderText = "kestrova-bulk";
// A placeholder as pugixml prints it, up to the end of its line.
constexpr std::string_view placeholderLine = "<!--kestrova-bulk-->\n";

} // namespace

void XmlOutput::printNode(const pugi::xml_node& node, unsigned depth) {
    node.print(*this, "\t", pugi::format_indent, pugi::encoding_utf8, depth);
}

std::size_t
XmlOutput::writeSkeleton(const pugi::xml_document& skeleton,
                         const std::function<void(std::size_t index, unsigned depth)>& fill) {
    std::string text;
    StringOutput toText(text);
    skeleton.save(toText, "\t", xmlSaveFlags, pugi::encoding_utf8);

    // Markup in texts and attributes is escaped, so "<!--" starts a comment unless it sits
    // in a CDATA section; the whole-line test keeps such text from being taken.
    std::size_t written = 0; // text before this offset has been written
    std::size_t count = 0;
    std::size_t from = 0;
    while (true) {
        std::size_t at = text.find(placeholderLine, from);
        if (at == std::string::npos)
            break;
        std::size_t lineStart = at;
        while (lineStart > 0 && text[lineStart - 1] == '\t')
            --lineStart;
        bool ownLine = lineStart == 0 || text[lineStart - 1] == '\n';
        from = at + placeholderLine.size();
        if (!ownLine)
            continue;
        write(text.data() + written, lineStart - written);
        fill(count++, static_cast<unsigned>(at - lineStart));
        written = from;
    }
    write(text.data() + written, text.size() - written);
    return count;
}

bool printsVerbatim(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&' || c == '<' || c == '>' || (u < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            return false;
    }
    return true;
}

void BulkPrinter::print(pugi::xml_node child, unsigned depth) {
    out_.printNode(child, depth);
    scratch_.remove_child(child);
    // Removed nodes leave partly used allocator pages behind; start afresh now and then.
    if (++printed_ % 4096 == 0)
        scratch_.reset();
}

pugi::xml_node appendPlaceholder(pugi::xml_node parent) {
    pugi::xml_node comment = parent.append_child(pugi::node_comment);
    comment.set_value(placeholderText);
    return comment;
}

} // namespace kestrova
