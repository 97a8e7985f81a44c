/*
 * Turns the bytes a program writes into commands and plays them against the simulated instrument.
 * receive() collects input until a '*' completes a frame, handle() records the frame, applies the
 * silence fault and finds the code in the table, and the chosen handler acts on the instrument and
 * queues its reply, if it has one, on the serial line. Nothing here waits: the `now` that came
 * with the bytes travels the whole path, and a reply carries the later time at which it is ready.
 * The Wi-Fi flag and the probe query count persist between commands.
 */
#include "InstrumentCommands.h"

#include "DecimalText.h"
#include "SimulatedInstrument.h"

namespace kestrova::sim {

namespace {

// Time the instrument takes to act on a command before it starts answering.
constexpr SimTime processingTime{3};

// "dd.MM.yy" and "hh.mm.ss" of the clock commands.
bool parseDotted(std::string_view text, int& a, int& b, int& c) {
    // The length check makes the fixed indexing below valid: part i starts at 3 * i, so at 0, 3
    // and 6. Only the shape is tested, so "99.99.99" passes and the callers must check the ranges.
    if (text.size() != 8 || text[2] != '.' || text[5] != '.')
        return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char hi = text[3 * i], lo = text[3 * i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
            return false;
        parts[i] = (hi - '0') * 10 + (lo - '0');
    }
    // Assigned only once all three parts are good, so a failed parse leaves the caller's variables
    // untouched.
    a = parts[0];
    b = parts[1];
    c = parts[2];
    return true;
}

std::string dotted(int a, int b, int c) {
    std::string out;
    appendTwoDigits(out, a);
    out += '.';
    appendTwoDigits(out, b);
    out += '.';
    appendTwoDigits(out, c);
    return out;
}

// Differs from `model` whatever that is, so an exchange is always visible in the next probe
// description.
std::string otherProbe(const std::string& model) {
    return model == "EZ-4K-72" ? "EZ-1K-73" : "EZ-4K-72";
}

const char* onOff(bool on) {
    return on ? "1" : "0";
}

} // namespace

// The code is what stands between "#BM" and "*".
const InstrumentCommands::Entry InstrumentCommands::table[] = {
    {"$MDM0", false, &InstrumentCommands::switchWifiOff},
    {"$MDM1", false, &InstrumentCommands::switchWifiOn},
    {"SSWIO", false, &InstrumentCommands::reportSwitch},
    {"?MDM", false, &InstrumentCommands::reportWifi},
    {"?MES", false, &InstrumentCommands::pollMeasurement},
    {"?IDNF", false, &InstrumentCommands::identify},
    {"?PRB", false, &InstrumentCommands::describeProbe},
    {"SMBSv", false, &InstrumentCommands::startLogging},
    {"SMPA", false, &InstrumentCommands::pauseLogging},
    {"SEEM", false, &InstrumentCommands::eraseRecords},
    {"SERM", false, &InstrumentCommands::confirmErase},
    {"SCLD ", true, &InstrumentCommands::setDate},
    {"SCLT ", true, &InstrumentCommands::setTime},
    {"?MBR", false, &InstrumentCommands::sendMemory},
};

InstrumentCommands::InstrumentCommands(SimulatedInstrument& instrument) : instrument_(instrument) {}

// One call may complete no command, one or several; an unfinished rest stays in input_ for the
// next call. Commands completed by the same call share the same `now`.
void InstrumentCommands::receive(std::string_view bytes, SimTime now) {
    input_.append(bytes.data(), bytes.size());
    for (;;) {
        const std::size_t star = input_.find('*');
        if (star == std::string::npos)
            break;
        // Searching backwards from the '*' picks the last head, so a command cut short by a new
        // one is dropped: "#BM?ID#BM?MDM*" yields "#BM?MDM*".
        const std::size_t start = input_.rfind("#BM", star);
        if (start == std::string::npos) {
            input_.erase(0, star + 1); // a '*' outside any command
            continue;
        }
        const std::string command = input_.substr(start, star + 1 - start);
        input_.erase(0, star + 1);
        handle(command, now);
    }
    // Noise without a frame end must not pile up: keep only a possible command head.
    if (input_.size() > 4096) {
        // The loop has consumed every '*', so at most one unfinished command can matter here. The
        // tail from the last '#' survives if it is no longer than 256 bytes; otherwise the buffer
        // is emptied.
        const std::size_t start = input_.rfind('#');
        input_ = start == std::string::npos || input_.size() - start > 256 ? std::string()
                                                                           : input_.substr(start);
    }
}

// Recording and reporting come before the silence check, so commands sent to a silent instrument
// still show up in received() and at the observer, but change nothing in the instrument.
void InstrumentCommands::handle(const std::string& command, SimTime now) {
    received_.push_back(command);
    instrument_.reportCommand(command);
    const SimulatorOptions& options = instrument_.options_;
    // The current command is already counted: with a parameter of 2, the third command is the
    // first one left unanswered.
    if (options.has(Fault::SilentAfter) &&
        static_cast<long long>(received_.size()) > options.parameter(Fault::SilentAfter))
        instrument_.line_.fallSilent(now);
    if (instrument_.line_.silent())
        return;

    // Drops the three bytes of "#BM" and the final '*'. The shortest frame, "#BM*", gives an empty
    // code, which matches no entry.
    const std::string_view code = std::string_view(command).substr(3, command.size() - 4);
    // Codes without an argument must match completely, so trailing characters make a command
    // unknown. The clock codes include their space: "SCLT 12.30.00" matches "SCLT " and hands
    // "12.30.00" to the handler.
    for (const Entry& entry : table) {
        const bool match = entry.takesArgument ? code.substr(0, entry.code.size()) == entry.code
                                               : code == entry.code;
        if (match) {
            (this->*entry.handler)(code.substr(entry.code.size()), now);
            return;
        }
    }
    // Anything else is ignored, as the instrument does: an answer could be echoed back by
    // a terminal left in echo mode and be taken for a command again.
}

// Callers pass the text without its frame end, which is added here.
void InstrumentCommands::answer(const std::string& text, SimTime readyAt) {
    SerialLine& line = instrument_.line_;
    // Its own frame, ahead of the answer on the line: a program that stops reading at the
    // first frame end gets this instead of the answer.
    if (instrument_.options_.has(Fault::PausedBeforeAnswer))
        line.send(MeasurementEncoder::pausedBlockText(), SerialLine::FrameKind::Answer, readyAt);
    line.send(text + "*\r\n", SerialLine::FrameKind::Answer, readyAt);
}

// The reply gives the resulting state, not the requested one. With the WifiStaysOn fault it reads
// "MDM=1", and the two report commands agree because they read the same flag.
void InstrumentCommands::switchWifiOff(std::string_view, SimTime now) {
    wifiOn_ = instrument_.options_.has(Fault::WifiStaysOn);
    answer(std::string("#BM MDM=") + onOff(wifiOn_), now + processingTime);
}

void InstrumentCommands::switchWifiOn(std::string_view, SimTime now) {
    wifiOn_ = true;
    answer(std::string("#BM MDM=") + onOff(wifiOn_), now + processingTime);
}

void InstrumentCommands::reportSwitch(std::string_view, SimTime now) {
    answer(std::string("#BM SWI=") + onOff(wifiOn_), now + processingTime);
}

void InstrumentCommands::reportWifi(std::string_view, SimTime now) {
    answer(std::string("#BM MDM=") + onOff(wifiOn_), now + processingTime);
}

void InstrumentCommands::pollMeasurement(std::string_view, SimTime now) {
    // Also ends a running or paused measurement stream.
    instrument_.stopStream();
    // The values are those of the moment the command arrived, although the answer is ready only
    // after the processing time.
    answer("#BM MES=" + instrument_.measurementFields(instrument_.measurementAt(now)),
           now + processingTime);
}

void InstrumentCommands::identify(std::string_view, SimTime now) {
    const SimulatorOptions& o = instrument_.options_;
    answer("#BM IDN=Area Monitor;Tavrin-VQ," + o.instrumentModel + ";FW " + o.firmwareVersion +
               " " + o.firmwareDate + ";" + o.serialNumber,
           now + processingTime);
}

// An exchange happens before the answer is composed, so model, calibration date and full scale all
// describe the new probe.
void InstrumentCommands::describeProbe(std::string_view, SimTime now) {
    const SimulatorOptions& o = instrument_.options_;
    ++probeQueries_;
    // Equality rather than a greater-than test makes the exchange happen once. With a parameter of
    // 1, the first query names the old probe and the second the new one.
    if (o.has(Fault::ProbeExchange) && probeQueries_ == o.parameter(Fault::ProbeExchange) + 1)
        instrument_.setProbe(otherProbe(instrument_.probeModel()), "03/02/20");
    // Model and calibration date, then unit, minimum and full scale after the one ';'.
    answer("#BM PRB=" + instrument_.probeModel() + ":" + instrument_.calibrationDate() + ";" +
               o.unit + (instrument_.bandCount() == 4 ? ":0.20:200.00" : ":0.20:100.00"),
           now + processingTime);
}

// Sends no acknowledgement from here, and neither does pauseLogging(); both only change the state
// of the stream.
void InstrumentCommands::startLogging(std::string_view, SimTime now) {
    instrument_.startStream(now);
}

void InstrumentCommands::pauseLogging(std::string_view, SimTime) {
    instrument_.pauseStream();
}

// The records are gone as soon as the command is handled; only the answer waits for eraseTime. A
// fault parameter of 1 refuses this step and keeps them.
void InstrumentCommands::eraseRecords(std::string_view, SimTime now) {
    const SimulatorOptions& o = instrument_.options_;
    const bool refused = o.has(Fault::RefusedErase) && o.parameter(Fault::RefusedErase) == 1;
    if (!refused)
        instrument_.memory_.records.clear();
    answer(refused ? "#BM EEM=ERR" : "#BM EEM=OK", now + o.eraseTime);
}

// Touches no records. A fault parameter of 2 refuses only this confirmation, after the erase
// command has already emptied the memory.
void InstrumentCommands::confirmErase(std::string_view, SimTime now) {
    const SimulatorOptions& o = instrument_.options_;
    const bool refused = o.has(Fault::RefusedErase) && o.parameter(Fault::RefusedErase) == 2;
    answer(refused ? "#BM ERM=ERR" : "#BM ERM=OK", now + processingTime);
}

void InstrumentCommands::setDate(std::string_view date, SimTime now) {
    // The date is set, the time of day runs on.
    int day = 0, month = 0, year = 0;
    // Starting from the running clock carries the time of day over; only day, month and year are
    // replaced below.
    CivilTime c = fromMillis(instrument_.clockAt(now));
    bool good = parseDotted(date, day, month, year) && month >= 1 && month <= 12;
    if (good) {
        c.day = day;
        c.month = month;
        c.year = 2000 + year;
        // Catches days the month does not have: 31.04.24 passes the checks above, but is refused
        // when the conversion to milliseconds and back returns another day or month.
        const CivilTime check = fromMillis(toMillis(c));
        good = check.day == day && check.month == month;
    }
    if (!good) {
        answer("#BM CLD=ERR", now + processingTime);
        return;
    }
    instrument_.setClock(toMillis(c), now);
    answer("#BM CLD=" + dotted(day, month, year), now + processingTime);
}

void InstrumentCommands::setTime(std::string_view time, SimTime now) {
    int hour = 0, minute = 0, second = 0;
    // No test for negative values is needed, since parseDotted() yields 0 to 99 for each part.
    if (!parseDotted(time, hour, minute, second) || hour >= 24 || minute >= 60 || second >= 60) {
        answer("#BM CLT=ERR", now + processingTime);
        return;
    }
    CivilTime c = fromMillis(instrument_.clockAt(now));
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    // The given second starts exactly at `now`, without a leftover fraction of the old clock.
    c.millisecond = 0;
    instrument_.setClock(toMillis(c), now);
    // The echo: the clock as it now reads, time first, then the date.
    std::int64_t echoed = instrument_.clockAt(now);
    // Only the echo is a second slow; the clock keeps the value set. Subtracting before the split
    // into fields carries over midnight: 00.00.00 on 01.03.24 is echoed as 23.59.59;29.02.24.
    if (instrument_.options_.has(Fault::WrongClockEcho))
        echoed -= 1000;
    const CivilTime e = fromMillis(echoed);
    answer("#BM CLT=" + dotted(e.hour, e.minute, e.second) + ";" +
               dotted(e.day, e.month, e.year % 100),
           now + processingTime);
}

// Goes to the line directly instead of through answer(): the dump is binary, gets no "*" frame end
// and is never preceded by a paused block.
void InstrumentCommands::sendMemory(std::string_view, SimTime now) {
    instrument_.line_.send(instrument_.memory_.bytes(), SerialLine::FrameKind::Raw,
                           now + processingTime);
}

} // namespace kestrova::sim
