#pragma once

#include "OutputFile.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova {

// Saving options shared by the writers: one tab per level, no XML declaration.
constexpr unsigned xmlSaveFlags = pugi::format_indent | pugi::format_no_declaration;

// A pugixml writer that appends to a string.
class StringOutput : public pugi::xml_writer {
public:
    explicit StringOutput(std::string& text) : text_(text) {}
    void write(const void* data, std::size_t size) override {
        text_.append(static_cast<const char*>(data), size);
    }

private:
    std::string& text_;
};

// An output file that pugixml prints into (see OutputFile for how the file is written).
class XmlOutput : public pugi::xml_writer, public OutputFile {
public:
    using OutputFile::OutputFile;
    using OutputFile::write;
    void write(const void* data, std::size_t size) override { OutputFile::write(data, size); }

    // Prints a node and its subtree with one tab per level, starting at depth, exactly as
    // the node appears at that depth when its whole document is saved with xmlSaveFlags.
    void printNode(const pugi::xml_node& node, unsigned depth);
    // Writes a skeleton document as its save with xmlSaveFlags would, except that every
    // placeholder (see appendPlaceholder) is replaced by what fill(index, depth) writes,
    // index counting the placeholders in document order and depth being the placeholder's
    // own depth. Returns the number of placeholders met.
    std::size_t writeSkeleton(const pugi::xml_document& skeleton,
                              const std::function<void(std::size_t index, unsigned depth)>& fill);
};

// True when the library would print the text of an element as it stands: nothing it
// escapes (& < > and controls other than tab and line ends). Such text can be printed by
// hand with the same bytes. (A CDATA section prints as it stands unless it holds "]]>".)
bool printsVerbatim(std::string_view text);

// Prints bulk children one at a time: each is built under parent() in a small scratch
// document, printed at the placeholder's depth and dropped, so memory stays bounded.
class BulkPrinter {
public:
    explicit BulkPrinter(XmlOutput& out) : out_(out) {}
    pugi::xml_node parent() { return scratch_; }
    void print(pugi::xml_node child, unsigned depth);

private:
    XmlOutput& out_;
    pugi::xml_document scratch_;
    std::size_t printed_ = 0;
};

// Appends the placeholder comment that stands for children printed separately by
// XmlOutput::writeSkeleton. Only for a parent that gets at least one such child: a
// parent without children prints as an empty-element tag.
pugi::xml_node appendPlaceholder(pugi::xml_node parent);

} // namespace kestrova
