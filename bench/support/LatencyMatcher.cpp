#include "LatencyMatcher.h"

#include <optional>

namespace kestrova::bench {

void LatencyMatcher::add(std::vector<Relay::Block> more) {
    blocks.insert(blocks.end(), more.begin(), more.end());
}

void LatencyMatcher::match(const std::vector<PaintWatch::Shown>& shown) {
    for (; nextShown < shown.size(); ++nextShown) {
        const PaintWatch::Shown& s = shown[nextShown];
        std::optional<std::size_t> found;
        bool later = false; // a block ended after this paint: it may still be coming
        for (std::size_t i = nextBlock; i < blocks.size(); ++i) {
            if (blocks[i].ready > s.at) {
                later = true;
                break;
            }
            if (blocks[i].wideband == s.text)
                found = i;
        }
        if (!found) {
            if (!later)
                return; // its block is not yet taken from the relay: try again later
            continue;   // a change of no block of ours (the value shown before Start)
        }
        for (std::size_t i = nextBlock; i < *found; ++i)
            ++(i > 0 && blocks[i].wideband == blocks[i - 1].wideband ? sameValue : other);
        latenciesMs.push_back(milliseconds(s.at - blocks[*found].ready));
        nextBlock = *found + 1;
    }
}

} // namespace kestrova::bench
