#pragma once

// What a simulated instrument reports as it works, for a front end that keeps a record of
// it (the test logs). Called from inside the instrument's calls, in the order things
// happen.

#include <string>

namespace kestrova::sim {

class InstrumentObserver {
public:
    virtual ~InstrumentObserver() = default;

    // A "#BM...*" command was taken from the input, whether or not it is known or answered.
    virtual void commandReceived(const std::string& command) = 0;
    // A block (or a paused block) left the instrument, as composed, before any line fault.
    // A silent instrument sends none and so reports none.
    virtual void blockSent(const std::string& block) = 0;
};

} // namespace kestrova::sim
