#pragma once

#include "PaintWatch.h"
#include "Relay.h"

#include <cstddef>
#include <vector>

namespace kestrova::bench {

// Pairs each value change on screen with the newest block carrying that value whose end
// was readable before the paint. Blocks passed over were never shown on their own: either
// they carry the value of the block before them (the label does not change), or they were
// read together with a later block.
struct LatencyMatcher {
    std::vector<Relay::Block> blocks;
    std::vector<double> latenciesMs;
    std::size_t nextBlock = 0, nextShown = 0, sameValue = 0, other = 0;

    void add(std::vector<Relay::Block> more);
    // Matches the changes not matched yet; stops at one whose block may still be coming.
    void match(const std::vector<PaintWatch::Shown>& shown);
};

} // namespace kestrova::bench
