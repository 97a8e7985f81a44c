#pragma once

// Talks to a simulated instrument the way the monitoring window does, on a simulated
// clock: it writes commands, polls the queue length (every 100 ms; 50 ms while reading the
// measurement stream; 300 ms in the memory download), reads exactly what is queued, cuts
// each read at its first NUL and applies the program's frame and time-out rules. So a
// test sees what the program would see, without sleeping.

#include "SimulatedInstrument.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrova::test {

using namespace std::chrono_literals;
using sim::SimTime;

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::vector<std::string> splitKeepEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

inline std::string partAt(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

// What the log stores of a block: every CR LF replaced by ';', then CR LF.
inline std::string logLine(std::string block) {
    std::string out;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
            out += ';';
            ++i;
        } else {
            out += block[i];
        }
    }
    return out + "\r\n";
}

class ProgramSide {
public:
    explicit ProgramSide(sim::SimulatedInstrument& instrument, SimTime start = SimTime{0})
        : now(start), instrument_(instrument) {}

    SimTime now;
    std::vector<std::string> reads; // every non-empty read as it came, NULs included

    void write(const std::string& text) { instrument_.receive(text, now); }

    // One read of everything queued, cut at its first NUL byte.
    std::string readQueued() {
        const std::size_t n = instrument_.pending(now);
        if (n == 0)
            return {};
        std::string raw = instrument_.read(n, now);
        reads.push_back(raw);
        const std::size_t nul = raw.find('\0');
        return nul == std::string::npos ? raw : raw.substr(0, nul);
    }

    // readAnswer: until both "#" and "*\r\n" were seen; empty after the 210 s time-out.
    std::string readAnswer(SimTime timeout = 210000ms) {
        std::string gathered;
        const SimTime start = now;
        int emptyPolls = 0;
        bool sawStart = false, sawEnd = false;
        for (;;) {
            if (instrument_.pending(now) > 0) {
                gathered += readQueued();
                emptyPolls = 0;
                sawStart = sawStart || contains(gathered, "#");
                sawEnd = sawEnd || contains(gathered, "*\r\n");
            } else {
                if (now - start >= timeout && emptyPolls > 2)
                    return {};
                now += 100ms;
                ++emptyPolls;
            }
            if (sawStart && sawEnd)
                return gathered;
        }
    }

    // pollAnswer and awaitAnswer: a frame end within 500 ms; the gathered text, or none.
    std::optional<std::string> pollAnswer() {
        std::string gathered;
        const SimTime start = now;
        do {
            int emptyPolls = 0;
            while (instrument_.pending(now) == 0) {
                if (now - start >= 500ms && emptyPolls > 2)
                    return std::nullopt;
                now += 100ms;
                ++emptyPolls;
            }
            gathered += readQueued();
        } while (!contains(gathered, "*\r\n"));
        now += 100ms;
        return gathered;
    }

    std::string command(const std::string& text) {
        write(text);
        return readAnswer();
    }

    // discardInput: purge, then read and drop whatever is still queued.
    void discardInput() {
        instrument_.purgeInput(now);
        if (instrument_.pending(now) > 0)
            readQueued();
    }

    // One block of the measurement stream, as the acquisition loop gathers it (polls every
    // 50 ms until the text holds "*\r\n", then its 100 ms pause). Empty when nothing
    // completes within `limit`.
    std::string readBlock(SimTime limit = 60000ms) {
        std::string text;
        const SimTime start = now;
        while (!contains(text, "*\r\n")) {
            if (instrument_.pending(now) > 0) {
                text += readQueued();
                continue;
            }
            if (now - start >= limit)
                return {};
            now += 50ms;
        }
        now += 100ms;
        return text;
    }

    // The memory download: every byte, NULs included, until the line stays silent.
    std::string readMemoryDump() {
        std::string bytes;
        const SimTime start = now;
        for (;;) {
            int emptyPolls = 0;
            while (instrument_.pending(now) == 0) {
                if (now - start >= 5000ms && emptyPolls > 2)
                    return bytes;
                now += 300ms;
                ++emptyPolls;
            }
            bytes += instrument_.read(instrument_.pending(now), now);
        }
    }

    // The clock button: date, then time, each in three writes, 100 ms later one read;
    // returns the status text the program logs.
    std::string setClock(const std::string& date, const std::string& time) {
        write("#BMSCLD ");
        write(date);
        write("*");
        now += 100ms;
        readQueued();
        write("#BMSCLT ");
        write(time);
        write("*");
        now += 100ms;
        const std::string answer = readQueued();
        if (answer.empty())
            return "Error, time not changed, please check the instrument connection";
        // The first 25 characters without the 8 of "#BM CLT=": "hh.mm.ss;dd.MM.yy".
        const std::string head = answer.substr(0, 25);
        const std::vector<std::string> fields =
            splitKeepEmpty(head.size() > 8 ? head.substr(8) : std::string(), ';');
        const std::string timeEcho = partAt(fields, 0), dateEcho = partAt(fields, 1);
        if (dateEcho == date && !(timeEcho < time)) {
            std::string shown = dateEcho;
            for (char& c : shown)
                if (c == '.')
                    c = '/';
            return "Instrument time updated " + timeEcho + " - " + shown;
        }
        return "Error while changing time, please check the instrument connection";
    }

private:
    sim::SimulatedInstrument& instrument_;
};

// The fields the program takes from the identity answer.
struct IdentityFields {
    std::string model, firmwareVersion, firmwareDate, serialNumber;
};

inline IdentityFields parseIdentity(const std::string& answer) {
    const std::vector<std::string> parts = splitKeepEmpty(answer, ';');
    const std::vector<std::string> third = splitKeepEmpty(partAt(parts, 2), ' ');
    return {partAt(splitKeepEmpty(partAt(parts, 1), ','), 1), partAt(third, 1), partAt(third, 2),
            partAt(parts, 3)};
}

// The fields the program takes from the probe answer; `accepted` is false where the
// program refuses it (no "#BM PRB=", or more than two ';'-parts).
struct ProbeFields {
    bool accepted = false;
    std::string model, calibrationDate, unit;
};

inline ProbeFields parseProbe(const std::string& answer) {
    ProbeFields p;
    const std::size_t at = answer.find("#BM PRB=");
    if (at == std::string::npos)
        return p;
    const std::vector<std::string> parts = splitKeepEmpty(answer.substr(at), ';');
    if (parts.size() > 2)
        return p;
    const std::vector<std::string> first = splitKeepEmpty(parts[0], ':');
    p.accepted = true;
    p.model = first[0].size() > 8 ? first[0].substr(8, 8) : std::string();
    p.calibrationDate = partAt(first, 1);
    p.unit = partAt(splitKeepEmpty(partAt(parts, 1), ':'), 0);
    return p;
}

} // namespace kestrova::test
