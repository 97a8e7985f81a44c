#include "SerialLine.h"

#include <algorithm>
#include <string_view>

namespace kestrova::sim {

namespace {

// 115200 baud, 8N1: ten bit times per byte.
constexpr std::int64_t lineBytesPerSecond = 11520;
// The memory is sent in pieces of this size, one after the other at line speed.
constexpr std::size_t dumpPiece = 4096;
// Line noise never holds a frame start or end, a line end, a NUL or a letter (so it can
// never spell a key the log parser looks for).
constexpr std::string_view noiseBytes = "~^%&@!?<>|{}()+-_=,.:";

SimTime lineTime(std::size_t bytes) {
    return SimTime((static_cast<std::int64_t>(bytes) * 1000 + lineBytesPerSecond - 1) /
                   lineBytesPerSecond);
}

} // namespace

SerialLine::SerialLine(const SimulatorOptions& options, std::uint64_t seed, SimTime start)
    : splitFrames_(options.has(Fault::SplitFrames)), nulInFrames_(options.has(Fault::NulInChunk)),
      nulInBlocks_(options.has(Fault::NulInBlocks)),
      garbage_(options.has(Fault::GarbageBetweenFrames)),
      answersWithoutHash_(options.has(Fault::AnswersWithoutHash)),
      burstSize_(options.has(Fault::BurstBlocks)
                     ? static_cast<std::size_t>(std::max(1L, options.parameter(Fault::BurstBlocks)))
                     : 0),
      random_(seed), freeAt_(start) {}

void SerialLine::send(std::string frame, FrameKind kind, SimTime readyAt) {
    if (silent_)
        return;
    if (burstSize_ > 0) {
        if (kind == FrameKind::Block) {
            // A stalled converter: the blocks wait until the last of the burst is due.
            heldBlocks_.push_back(std::move(frame));
            if (heldBlocks_.size() >= burstSize_)
                releaseHeldBlocks(readyAt);
            return;
        }
        // Bytes leave the converter in the order they entered it.
        releaseHeldBlocks(readyAt);
    }
    transmit(std::move(frame), kind, readyAt);
}

void SerialLine::fallSilent(SimTime now) {
    releaseHeldBlocks(now);
    silent_ = true;
}

void SerialLine::releaseHeldBlocks(SimTime readyAt) {
    std::vector<std::string> blocks;
    blocks.swap(heldBlocks_);
    for (std::string& block : blocks)
        transmit(std::move(block), FrameKind::Block, readyAt);
}

void SerialLine::putOnLine(std::string bytes, SimTime readyAt) {
    // One byte after the other: a chunk arrives when the line has carried all of it.
    const SimTime start = std::max(readyAt, freeAt_);
    freeAt_ = start + lineTime(bytes.size());
    chunks_.push_back({freeAt_, std::move(bytes)});
}

void SerialLine::transmit(std::string frame, FrameKind kind, SimTime readyAt) {
    if (kind == FrameKind::Raw) {
        for (std::size_t at = 0; at < frame.size(); at += dumpPiece)
            putOnLine(frame.substr(at, dumpPiece), readyAt);
        return;
    }
    if (kind == FrameKind::Answer && answersWithoutHash_ && !frame.empty() && frame[0] == '#')
        frame.erase(0, 1);
    if (garbage_) {
        std::string noise;
        for (std::size_t n = 1 + random_() % 8; n > 0; --n)
            noise += noiseBytes[random_() % noiseBytes.size()];
        frame.insert(0, noise);
    }
    // Halfway through the frame: whatever follows it in the same read is lost to the
    // program, the frame end included.
    const bool nul = nulInFrames_ || (nulInBlocks_ && kind == FrameKind::Block);
    if (nul && frame.size() > 1)
        frame.insert(frame.size() / 2, 1, '\0');
    if (splitFrames_ && frame.size() > 1) {
        // Two to four pieces, each 5 to 25 ms after the previous one: a short answer is
        // still complete within the program's 100 ms poll.
        const std::size_t pieces = std::min<std::size_t>(2 + random_() % 3, frame.size());
        std::vector<std::size_t> cuts;
        while (cuts.size() < pieces - 1) {
            const std::size_t cut = 1 + random_() % (frame.size() - 1);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
                cuts.push_back(cut);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(frame.size());
        std::size_t from = 0;
        SimTime at = readyAt;
        for (std::size_t cut : cuts) {
            putOnLine(frame.substr(from, cut - from), at);
            from = cut;
            at = freeAt_ + SimTime(5 + random_() % 21);
        }
        return;
    }
    putOnLine(std::move(frame), readyAt);
}

void SerialLine::deliver(SimTime now) {
    while (!chunks_.empty() && chunks_.front().at <= now) {
        readable_ += chunks_.front().bytes;
        chunks_.pop_front();
    }
}

std::string SerialLine::read(std::size_t n) {
    const std::size_t count = std::min(n, readable());
    std::string out = readable_.substr(readOffset_, count);
    readOffset_ += count;
    if (readOffset_ == readable_.size()) {
        readable_.clear();
        readOffset_ = 0;
    } else if (readOffset_ > (1u << 20)) {
        readable_.erase(0, readOffset_);
        readOffset_ = 0;
    }
    return out;
}

void SerialLine::dropArrived() {
    readable_.clear();
    readOffset_ = 0;
}

std::optional<SimTime> SerialLine::nextArrival() const {
    if (chunks_.empty())
        return std::nullopt;
    return chunks_.front().at;
}

} // namespace kestrova::sim
