#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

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

// A pugixml writer on a file opened in binary mode (no newline translation) that
// remembers whether every byte reached the disk. The writers' one way to a file.
//
// The bytes go to a temporary file in the same folder, which finish() renames over the
// final name only when it was written, flushed to the disk and closed in full; on any
// failure, or when the output is dropped unfinished, the temporary file is removed and a
// previous file of that name stays as it was. A name that is a link replaces the file the
// link leads to; a device or pipe is written directly.
class XmlOutput : public pugi::xml_writer {
public:
    // Creates or replaces the file.
    explicit XmlOutput(const std::string& path);
    ~XmlOutput() override;
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The name it was given, as messages should show it.
    const std::string& name() const { return name_; }
    void write(const void* data, std::size_t size) override;
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Prints a node and its subtree with one tab per level, starting at depth, exactly as
    // the node appears at that depth when its whole document is saved with xmlSaveFlags.
    void printNode(const pugi::xml_node& node, unsigned depth);
    // Writes a skeleton document as its save with xmlSaveFlags would, except that every
    // placeholder (see appendPlaceholder) is replaced by what fill(index, depth) writes,
    // index counting the placeholders in document order and depth being the placeholder's
    // own depth. Returns the number of placeholders met.
    std::size_t writeSkeleton(const pugi::xml_document& skeleton,
                              const std::function<void(std::size_t index, unsigned depth)>& fill);
    // Flushes and closes; true when the file was opened and every write, the flush and the
    // close succeeded.
    bool finish();
    // Marks the output as failed (the file is still closed by finish or the destructor).
    void fail() { ok_ = false; }
    // The system's error number of the first failure, 0 when there was none or it was
    // not a system error.
    int error() const { return error_; }

private:
    void failWith(int error);
    void dropTemporary();

    std::unique_ptr<char[]> buffer_;
    std::FILE* file_ = nullptr;
    std::string name_;
    std::string path_; // where it goes: the name, or the file a link of that name leads to
    std::string temporary_; // empty when written directly or once renamed
    bool ok_ = false;
    int error_ = 0;
};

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
