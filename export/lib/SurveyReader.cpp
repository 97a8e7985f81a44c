#include "SurveyReader.h"

#include "MemoryDump.h"

#include <new>

namespace kestrova {

namespace {

constexpr std::size_t pieceSize = std::size_t(1) << 20;

} // namespace

SurveyReader::SurveyReader(ReadAs readAs, std::size_t sizeHint)
    : readAs_(readAs), sizeHint_(sizeHint), text_(sizeHint) {
    if (readAs_ != ReadAs::Content)
        setKind(readAs_ == ReadAs::MemoryDump ? InputKind::MemoryDump : InputKind::LoggedText);
}

void SurveyReader::setKind(InputKind kind) {
    decided_ = true;
    kind_ = kind;
    // A dump is held whole: sized once when its size is known and plausible.
    if (kind_ == InputKind::MemoryDump && sizeHint_ > 0 && sizeHint_ < (std::size_t(1) << 32)) {
        try {
            dump_.reserve(sizeHint_);
        } catch (const std::bad_alloc&) {
            // Not enough memory in one piece: the pieces grow it.
        }
    }
}

void SurveyReader::feed(std::string_view piece) {
    bytes_ += piece.size();
    if (head_.size() < inputKindHeadSize) {
        const std::string_view toHead = piece.substr(0, inputKindHeadSize - head_.size());
        head_.append(toHead);
        if (!decided_) {
            piece.remove_prefix(toHead.size());
            if (head_.size() < inputKindHeadSize)
                return;
            decideKind();
        }
    }
    take(piece);
}

bool SurveyReader::feedAll(std::istream& in) {
    std::string piece(pieceSize, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        feed(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
        if (in.eof())
            break;
    }
    return !in.bad();
}

void SurveyReader::decideKind() {
    setKind(inputKindOf(head_) == InputKind::MemoryDump ? InputKind::MemoryDump
                                                        : InputKind::LoggedText);
    // The head held back while the kind was not known goes first.
    take(head_);
}

void SurveyReader::take(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (kind_ == InputKind::MemoryDump)
        dump_.append(bytes);
    else
        text_.feed(bytes);
}

SurveyRead SurveyReader::finish() {
    if (!decided_)
        decideKind();
    SurveyRead read;
    read.readAs = kind_;
    read.content = inputKindOf(head_);
    read.bytes = bytes_;
    read.track = kind_ == InputKind::MemoryDump ? fromMemoryDump(dump_) : text_.finish();
    std::string().swap(dump_);
    for (const MeasurementRecord& r : read.track.records)
        read.points += r.pauseMarker ? 0 : 1;

    using Note = SurveyRead::KindNote;
    if (kind_ == InputKind::LoggedText && read.content == InputKind::MemoryDump && read.points == 0)
        read.note = Note::DumpReadAsText;
    else if (kind_ == InputKind::MemoryDump && read.content == InputKind::LoggedText)
        read.note = Note::TextReadAsDump;
    else if (read.bytes == 0)
        read.note = Note::Empty;
    // A text's probe answer may come later than the head: only a text in which the parser
    // found none is of another kind.
    else if (kind_ == InputKind::LoggedText && read.content == InputKind::Unknown &&
             read.track.records.empty() && read.track.probeName.empty())
        read.note = Note::NeitherKind;
    return read;
}

} // namespace kestrova
