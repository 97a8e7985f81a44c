#pragma once

// Everything the program says to the instrument, and the parts of its answers the program
// looks for: one table, so that a command is written the same way wherever it is sent and
// the simulated instrument's tests can go through every one of them. Commands are framed
// "#BM" ... "*"; answers "#BM " ... "*\r\n".

namespace kestrova {

// What comes back from a command, as far as the program relies on it.
enum class CommandReply {
    Answer,       // one frame, beginning with the command's answer tag
    StartsStream, // no answer: measurement blocks follow until the measurement query
    PausesStream, // no answer: the blocks go on, marked as paused
    MemoryImage,  // no frame: the whole logging memory, raw bytes
};

struct InstrumentCommand {
    // As written. A command that takes a value is written in three pieces: this head, the
    // value and commandEnd.
    const char* text;
    bool takesValue;
    CommandReply reply;
    // The start of the answer, for CommandReply::Answer; empty otherwise.
    const char* answerTag;
};

namespace protocol {

// Switches the wifi module off (the instrument answers with the module's state).
inline constexpr InstrumentCommand wifiOff{"#BM$MDM0*", false, CommandReply::Answer, "#BM MDM="};
// Asks for the position of the wifi switch.
inline constexpr InstrumentCommand wifiSwitch{"#BMSSWIO*", false, CommandReply::Answer, "#BM SWI="};
// Asks whether the wifi module is on.
inline constexpr InstrumentCommand wifiState{"#BM?MDM*", false, CommandReply::Answer, "#BM MDM="};
// Asks for one measurement; it also ends a running or paused measurement stream, so the
// program sends it to stop one.
inline constexpr InstrumentCommand measurement{"#BM?MES*", false, CommandReply::Answer, "#BM MES="};
// Asks for the instrument's maker, model, firmware and serial number.
inline constexpr InstrumentCommand identity{"#BM?IDNF*", false, CommandReply::Answer, "#BM IDN="};
// Asks for the probe's model, calibration date, unit and range.
inline constexpr InstrumentCommand probe{"#BM?PRB*", false, CommandReply::Answer, "#BM PRB="};
// Erases the logging memory; the first of the two erase commands.
inline constexpr InstrumentCommand eraseMemory{"#BMSEEM*", false, CommandReply::Answer, "#BM EEM="};
// Confirms the erase; sent a pause after the first.
inline constexpr InstrumentCommand confirmErase{"#BMSERM*", false, CommandReply::Answer,
                                                "#BM ERM="};
// Starts (or resumes) the measurement stream and logging into the memory.
inline constexpr InstrumentCommand startLogging{"#BMSMBSv*", false, CommandReply::StartsStream, ""};
// Pauses logging; the stream goes on with paused blocks.
inline constexpr InstrumentCommand pauseLogging{"#BMSMPA*", false, CommandReply::PausesStream, ""};
// Sets the instrument's date; the value is "dd.MM.yy".
inline constexpr InstrumentCommand setDate{"#BMSCLD ", true, CommandReply::Answer, "#BM CLD="};
// Sets the instrument's time of day; the value is "hh.mm.ss". The answer echoes the clock
// as "hh.mm.ss;dd.MM.yy".
inline constexpr InstrumentCommand setTime{"#BMSCLT ", true, CommandReply::Answer, "#BM CLT="};
// Reads the whole logging memory.
inline constexpr InstrumentCommand readMemory{"#BM?MBR*", false, CommandReply::MemoryImage, ""};

// Ends a command that takes a value.
inline constexpr char commandEnd[] = "*";

// Every command the program sends.
inline constexpr InstrumentCommand everyCommand[] = {
    wifiOff,      wifiSwitch,   wifiState,    measurement, identity, probe,      eraseMemory,
    confirmErase, startLogging, pauseLogging, setDate,     setTime,  readMemory,
};

// The answers the program tells apart.
// The wifi module is off, as the answer to wifiState says it.
inline constexpr char wifiIsOff[] = "#BM MDM=0*";
// An identity answer, wherever it stands in the text read.
inline constexpr char identityField[] = "IDN=";
// The erase commands were carried out.
inline constexpr char eraseDone[] = "EEM=OK";
inline constexpr char eraseConfirmed[] = "ERM=OK";

} // namespace protocol

} // namespace kestrova
