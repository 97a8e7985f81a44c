/*
 * Turns text settings into SimulatorOptions through one table of options, each entry holding a
 * name, a value name, a help text and a function that parses the value. The table joins the
 * general options with one entry per row of the fault table, and the environment reader, the
 * argument reader and the help text all walk or search it, so a new row appears in all three. Both
 * readers hand values to apply(), which collects messages and carries on, so one run reports
 * several mistakes. servingProblems() is a separate, later step for rules on the finished options,
 * such as the shape of the probe model.
 */
#include "SimulatorOptions.h"

#include "CivilTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace kestrova::sim {

namespace {

// Whole-text numbers only; std::from_chars never looks at the C locale.
bool parseDouble(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // The end check refuses trailing characters, as in "12x"; the finite check is needed because
    // from_chars also accepts "inf" and "nan". A leading blank or plus sign is refused too.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

bool parseInteger(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // A number too large for the type comes back as an error code, so it is refused and not cut
    // short.
    return r.ec == std::errc() && r.ptr == end;
}

// The words match exactly, in lower case: "ON" is refused. The value is left alone unless a word
// matches.
bool parseSwitch(std::string_view text, bool& value) {
    for (const char* on : {"1", "on", "yes", "true"})
        if (text == on) {
            value = true;
            return true;
        }
    for (const char* off : {"0", "off", "no", "false"})
        if (text == off) {
            value = false;
            return true;
        }
    return false;
}

bool integerIn(std::string_view text, long long low, long long high, long long& value,
               std::string& error) {
    // Both bounds are allowed. A number outside them has already been written to `value` when this
    // returns false, so callers should parse into a local and copy it on success.
    if (parseInteger(text, value) && value >= low && value <= high)
        return true;
    error = "expects a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
}

// `range` is the wording for the message only; the limits tested are `low` and `high`, so the two
// must be kept in step.
bool numberIn(std::string_view text, double low, double high, double& value, std::string& error,
              const char* range) {
    if (parseDouble(text, value) && value >= low && value <= high)
        return true;
    error = std::string("expects a number ") + range;
    return false;
}

// Only emptiness is refused here, and the target then keeps its former value. The shape of the
// probe model, the unit and the dates is left to servingProblems().
bool nonEmptyText(std::string_view text, std::string& target, std::string& error) {
    if (text.empty()) {
        error = "expects a text";
        return false;
    }
    target = std::string(text);
    return true;
}

// A switch takes on/off words; a counted fault a whole number in its range, which also
// switches it on.
bool applyFault(SimulatorOptions& o, const FaultOption& f, std::string_view text,
                std::string& error) {
    // A fault without a value name is a switch, the others take a count.
    if (!*f.value) {
        bool on = false;
        if (!parseSwitch(text, on)) {
            error = "expects 1/0, on/off, yes/no or true/false";
            return false;
        }
        // Overwrites the whole entry, so a later "off" undoes an earlier "on".
        o.faults[static_cast<std::size_t>(f.fault)] = {on, 0};
        return true;
    }
    long long n = 0;
    // Zero is a count here and does not mean off: silent-after=0 enables the fault with no command
    // answered.
    if (!integerIn(text, f.low, f.high, n, error))
        return false;
    o.enable(f.fault, static_cast<long>(n));
    return true;
}

// "lat,lon;lat,lon;..." in decimal degrees.
bool parseRoute(std::string_view text, std::vector<GeoPoint>& route, std::string& error) {
    // Collected apart, so a mistake in a later waypoint leaves the route as it was.
    std::vector<GeoPoint> points;
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        // Without a semicolon the length is npos, which takes the rest of the text. One semicolon
        // at the very end is accepted, as the loop then finds nothing left; an empty waypoint in
        // the middle has no comma and is refused.
        const std::string_view point = text.substr(0, semicolon);
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        const std::size_t comma = point.find(',');
        GeoPoint p;
        // The comma test must come first, because npos + 1 wraps to 0 and would hand the whole
        // text to the longitude. A third number, as in "52.1,4.3,7", fails since "4.3,7" is not
        // one whole number.
        if (comma == std::string_view::npos || !parseDouble(point.substr(0, comma), p.latitude) ||
            !parseDouble(point.substr(comma + 1), p.longitude) || std::fabs(p.latitude) > 89.9 ||
            std::fabs(p.longitude) > 180.0) {
            error = "expects waypoints \"lat,lon;lat,lon;...\" in decimal degrees";
            return false;
        }
        points.push_back(p);
    }
    // A route needs a stretch to drive, so an empty text or a single waypoint is refused.
    if (points.size() < 2) {
        error = "expects at least two waypoints \"lat,lon;lat,lon\"";
        return false;
    }
    route = std::move(points);
    return true;
}

// The options that are not faults; the faults follow them, one per row of faultTable().
const std::vector<OptionSpec> generalOptions = {
    {"model", "TEXT", "instrument model in the identity answer (ZMR-Q470-00)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.instrumentModel, e);
     }},
    {"firmware", "VERSION", "firmware version in the identity answer (1.86)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.firmwareVersion, e);
     }},
    {"firmware-date", "dd/MM/yy", "firmware date in the identity answer (14/01/20)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.firmwareDate, e);
     }},
    {"serial", "TEXT", "instrument serial number in the identity answer (241Q0417)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.serialNumber, e);
     }},
    {"probe", "MODEL", "probe model, 8 characters; the 4th is its band count (EZ-4K-72)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.probeModel, e);
     }},
    {"calibration", "dd/MM/yy", "probe calibration date (12/11/19)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.calibrationDate, e);
     }},
    {"unit", "TEXT", "unit of the field values: V/m, A/m, mT, kV/m or uT (V/m)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         // A unit outside the usual five is accepted here; SimulatedInstrument then writes the
         // code 5 for it into the probe blocks.
         return nonEmptyText(t, o.unit, e);
     }},
    {"period", "MS", "block period in milliseconds, 10 to 3600000 (1000)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         long long ms = 0;
         // The lower bound also keeps the period above zero, on which the block loops of
         // SimulatedInstrument depend to come to an end.
         if (!integerIn(t, 10, 3600000, ms, e))
             return false;
         o.blockPeriod = std::chrono::milliseconds(ms);
         return true;
     }},
    {"route", "LAT,LON;LAT,LON;...",
     "waypoints in decimal degrees, driven round and round (a town loop)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return parseRoute(t, o.route, e);
     }},
    {"speed", "M/S", "mean speed in m/s, 0 to 100; it swings by half of it (9)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return numberIn(t, 0.0, 100.0, o.speed, e, "from 0 to 100");
     }},
    {"field-min", "VALUE", "lowest wideband field value (0.30)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         // Not compared with field-max here, since the options may come in any order;
         // servingProblems() does it once both are known.
         return numberIn(t, 0.0, 65.0, o.fieldMin, e, "from 0 to 65");
     }},
    {"field-max", "VALUE", "highest wideband field value, at most 65 (8.00)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return numberIn(t, 0.0, 65.0, o.fieldMax, e, "from 0 to 65");
     }},
    {"gps-start", "\"dd/MM/yy hh:mm:ss\"", "UTC at power-on, or \"now\" (05/03/20 09:07:00)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         if (t == "now") {
             // Milliseconds since the epoch of the system clock, read once while parsing. Time
             // stamps then differ from run to run, which a fixed start avoids.
             o.gpsStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
             return true;
         }
         const std::optional<CivilTime> c = parseDayMonthYearTime(t);
         if (!c) {
             e = "expects \"dd/MM/yy hh:mm:ss\" or \"now\"";
             return false;
         }
         o.gpsStart = toMillis(*c);
         return true;
     }},
    {"clock-offset", "SECONDS", "instrument clock minus UTC, -43200 to 43200 (3600)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         long long s = 0;
         // Twelve hours either way. Kept in seconds; SimulatedInstrument multiplies it by 1000 for
         // its own offset.
         if (!integerIn(t, -43200, 43200, s, e))
             return false;
         o.clockOffsetSeconds = s;
         return true;
     }},
    {"erase-time", "MS", "time the first erase step takes, 0 to 600000 (2000)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         long long ms = 0;
         if (!integerIn(t, 0, 600000, ms, e))
             return false;
         o.eraseTime = std::chrono::milliseconds(ms);
         return true;
     }},
    {"seed", "N", "seed of the noise and of the faults' random choices (470)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         long long s = 0;
         // The upper bound is 2^53 - 1. Negative numbers are refused, so the cast to unsigned
         // below keeps the value.
         if (!integerIn(t, 0, 9007199254740991LL, s, e))
             return false;
         o.seed = static_cast<std::uint64_t>(s);
         return true;
     }},
    {"command-log", "FILE", "append every command received to FILE, one a line (for tests)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         // Only the path is stored; no file is opened during parsing.
         return nonEmptyText(t, o.commandLog, e);
     }},
    {"block-log", "FILE", "append every block sent to FILE, before any line fault (for tests)",
     [](SimulatorOptions& o, std::string_view t, std::string& e) {
         return nonEmptyText(t, o.blockLog, e);
     }},
};

// Upper limit for open-ended counts. It fits a 32-bit long, to which applyFault() casts the count.
constexpr long many = 1000000000;

// Columns: fault, option name, value name, lowest and highest count, help. The two bounds matter
// only in rows with a value name. A new fault goes in at the place it has in the enumeration.
constexpr std::array<FaultOption, faultCount> faults = {{
    {Fault::SplitFrames, "split-frames", "", 0, 0,
     "every frame in 2 to 4 chunks, 5 to 25 ms apart"},
    {Fault::NulInChunk, "nul-bytes", "", 0, 0,
     "a NUL byte halfway through every frame; the program drops the rest of that read, frame "
     "end included"},
    {Fault::NulInBlocks, "nul-in-blocks", "", 0, 0,
     "the same inside every measurement block only; answers arrive whole, so the instrument "
     "connects and the stream is what suffers"},
    {Fault::GarbageBetweenFrames, "garbage", "", 0, 0,
     "1 to 8 bytes of noise (never #, *, CR, LF, NUL or a letter) before every frame"},
    {Fault::BurstBlocks, "burst-blocks", "N", 2, 100,
     "blocks held back and sent N at a time (2 to 100), as a stalled converter delivers them: "
     "each is made (and logged) at its own time, all reach the line when the N-th is due; an "
     "answer or the memory read lets the held ones out first"},
    {Fault::SilentAfter, "silent-after", "N", 0, many,
     "the first N commands are answered, then nothing at all is sent"},
    {Fault::AnswersWithoutHash, "no-hash", "", 0, 0, "answers without their leading #"},
    {Fault::PausedBeforeAnswer, "paused-before-answer", "", 0, 0,
     "every answer comes after a PAUSED CR LF * CR LF line of its own, whatever the logging "
     "state, as a paused instrument may send one just before it answers; that line is no "
     "block: not in the block log, no memory record"},
    {Fault::VoidFixes, "void-fixes", "", 0, 0,
     "fix sentences with status V and empty position fields; no-fix records"},
    {Fault::GsaSentence, "gsa", "", 0, 0,
     "a $GPGSA sentence after the fix sentence in every block"},
    {Fault::NoGpsSentence, "no-gps", "", 0, 0, "blocks without any GPS sentence; no-fix records"},
    {Fault::LowBattery, "low-battery", "", 0, 0, "battery 3.44, 3.46, 3.47 V in turn"},
    {Fault::ProbeExchange, "probe-exchange-after", "N", 0, many,
     "from the (N+1)-th probe query on, another probe: EZ-1K-73 (EZ-4K-72 if that was "
     "mounted), with its blocks and memory header"},
    {Fault::WifiStaysOn, "wifi-stays-on", "", 0, 0, "#BM MDM=1* after the switch-off"},
    {Fault::RefusedErase, "refuse-erase", "STEP", 1, 2,
     "step 1 answers #BM EEM=ERR* (memory kept), step 2 #BM ERM=ERR*"},
    {Fault::WrongClockEcho, "wrong-clock-echo", "", 0, 0,
     "the time echo one second behind the time set"},
    {Fault::Unplug, "unplug-after", "SECONDS", 0, many,
     "gone N seconds after power-on: the library no longer lists the converter and fails every "
     "call on it (status 3); q470-sim closes its device and exits"},
}};

// Runs while compiling, so a row out of place stops the build instead of giving a fault another
// one's name.
constexpr bool inEnumerationOrder() {
    for (std::size_t i = 0; i < faults.size(); ++i)
        if (faults[i].fault != static_cast<Fault>(i))
            return false;
    return true;
}
static_assert(inEnumerationOrder(), "faultName() and the options index the table by fault");

// Built on the first call and kept, so pointers into it stay valid. It copies generalOptions,
// which must be constructed by then: do not call this from a static initialiser in another file.
const std::vector<OptionSpec>& table() {
    static const std::vector<OptionSpec> all = [] {
        std::vector<OptionSpec> options = generalOptions;
        // The loop goes by reference because the parsers below keep a reference to their row. The
        // rows live as long as the program; a copy made in the loop would be gone when the parser
        // runs.
        for (const FaultOption& f : faults)
            options.push_back({f.name, f.value, std::string("fault: ") + f.help,
                               [&f](SimulatorOptions& o, std::string_view t, std::string& e) {
                                   return applyFault(o, f, t, e);
                               }});
        return options;
    }();
    return all;
}

// Names must match in full, without the leading dashes; abbreviations are not found. Null means
// unknown.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& o : table())
        if (name == o.name)
            return &o;
    return nullptr;
}

// Lines of at most `width` characters, broken at blanks; the lines after the first are
// indented to stay in the help's second column.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out;
    // Where the current line's text begins in `out`, after any indent, so the indent does not
    // count towards the width.
    std::size_t lineStart = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string::npos)
            end = text.size();
        // The 1 is the blank before the word. With a width of 70 and 65 characters on the line, a
        // word of 4 still fits (70) and one of 5 does not (71). A word longer than the width is
        // not split but gets a line to itself.
        if (out.size() > lineStart && out.size() - lineStart + 1 + (end - from) > width) {
            out += "\n" + std::string(indent, ' ');
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out.append(text, from, end - from);
        // Steps over the blank; after the last word this passes the end of the text and ends the
        // loop.
        from = end + 1;
    }
    return out;
}

// The name is shown as the user wrote it, a flag or a variable, so a message reads like
// "--period=5: expects a whole number from 10 to 3600000". A failure is noted and the caller goes
// on with the next option.
void apply(ParsedOptions& result, const OptionSpec& option, std::string_view text,
           const std::string& shownName) {
    std::string error;
    if (!option.apply(result.options, text, error))
        result.errors.push_back(shownName + "=" + std::string(text) + ": " + error);
}

} // namespace

const std::array<FaultOption, faultCount>& faultTable() {
    return faults;
}

const char* faultName(Fault fault) {
    const auto i = static_cast<std::size_t>(fault);
    // A value outside the enumeration gives an empty name instead of a read past the table.
    return i < faultCount ? faults[i].name : "";
}

const std::vector<OptionSpec>& optionTable() {
    return table();
}

std::string environmentName(const OptionSpec& option) {
    std::string name = "KESTROVA_SIM_";
    // Letters are raised by arithmetic, so the C locale plays no part: "gps-start" becomes
    // KESTROVA_SIM_GPS_START.
    for (const char* c = option.name; *c; ++c)
        name += *c == '-' ? '_' : static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    return name;
}

std::string optionsHelp(bool environmentNames) {
    std::string out;
    for (const OptionSpec& o : table()) {
        std::string left = "  ";
        if (environmentNames) {
            // A switch is shown as "=1" here, because an environment variable needs some value; as
            // an argument its name is enough.
            left += environmentName(o) + "=" + (*o.value ? o.value : "1");
        } else {
            left += std::string("--") + o.name;
            if (*o.value)
                left += std::string("=") + o.value;
        }
        // Help starts in column 30. A left part of 30 characters or more, such as gps-start with
        // its 33, keeps its own line and the help begins on the next one.
        if (left.size() < 30)
            left.append(30 - left.size(), ' ');
        else
            left += "\n" + std::string(30, ' ');
        out += left + wrapped(o.help, 70, 30) + "\n";
    }
    return out;
}

// Works on the finished options, wherever they came from, and reports each problem separately; an
// empty list means none was found. Messages use the argument form of the name, even for a value
// set through the environment.
std::vector<std::string> servingProblems(const SimulatorOptions& o) {
    std::vector<std::string> problems;
    const auto refuse = [&problems](const char* name, const std::string& value,
                                    const char* expected) {
        problems.push_back(std::string("--") + name + "=" + value + ": " + expected);
    };
    // Plain ASCII ranges, so accented letters are refused whatever the locale.
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string& probe = o.probeModel;
    // The length is tested first, which makes the fixed positions after it valid to read.
    if (!(probe.size() == 8 && capital(probe[0]) && capital(probe[1]) && probe[2] == '-' &&
          probe[3] >= '1' && probe[3] <= '4' && probe[4] == 'K' && probe[5] == '-' &&
          digit(probe[6]) && digit(probe[7])))
        refuse("probe", probe,
               "expects a probe model such as EZ-4K-72: two capital letters, '-', the band "
               "count 1 to 4, 'K', '-', two digits");
    const bool unitShaped = !o.unit.empty() && o.unit.size() <= 8 &&
                            std::all_of(o.unit.begin(), o.unit.end(), [&](char c) {
                                return capital(c) || (c >= 'a' && c <= 'z') || digit(c) || c == '/';
                            });
    if (!unitShaped)
        refuse("unit", o.unit,
               "expects a unit such as V/m, A/m, mT, kV/m or uT: 1 to 8 ASCII letters, digits "
               "and '/'");
    // Parsed only to see that it is a date; the options keep the text as it was given.
    if (!parseDayMonthYear(o.firmwareDate))
        refuse("firmware-date", o.firmwareDate, "expects a date dd/MM/yy");
    if (!parseDayMonthYear(o.calibrationDate))
        refuse("calibration", o.calibrationDate, "expects a date dd/MM/yy");
    // Equal bounds are allowed and give a constant wideband field.
    if (o.fieldMin > o.fieldMax) {
        char range[64];
        // Each %g takes at most 13 characters and the words between them 19, so 64 is enough.
        std::snprintf(range, sizeof range, "%g above --field-max=%g", o.fieldMin, o.fieldMax);
        problems.push_back(std::string("--field-min=") + range +
                           ": the lowest field value cannot exceed the highest");
    }
    return problems;
}

// Asks for the variables the table knows, so a misspelt one goes unnoticed. `lookup` returns null
// for a variable that is not set.
ParsedOptions optionsFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    ParsedOptions result;
    for (const OptionSpec& o : table()) {
        const std::string name = environmentName(o);
        const char* value = lookup(name.c_str());
        // A variable set to nothing counts as not set and leaves the default.
        if (value && *value)
            apply(result, o, value, name);
    }
    return result;
}

// Expects the arguments without the program name, which would be reported as not an option. They
// are applied from left to right, so a repeated option takes its last valid value.
ParsedOptions optionsFromArguments(const std::vector<std::string>& arguments) {
    ParsedOptions result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after a help request, so mistakes elsewhere are still collected.
            result.help = true;
            continue;
        }
        if (argument.compare(0, 2, "--") != 0) {
            result.errors.push_back(argument + ": not an option");
            continue;
        }
        // The first equals sign divides name and value, so the value may contain more of them.
        const std::size_t equals = argument.find('=');
        // The 2 is for the dashes: in "--period=500" the sign is at 8, which leaves 6 characters
        // for the name. Without a sign the rest of the argument is the name.
        const std::string name =
            argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* option = findOption(name);
        // The reader cannot tell whether an unknown option takes a value, so in "--perod 500" the
        // 500 is read as an argument of its own and reported too.
        if (!option) {
            result.errors.push_back("--" + name + ": unknown option");
            continue;
        }
        if (equals != std::string::npos) {
            apply(result, *option, std::string_view(argument).substr(equals + 1), "--" + name);
        } else if (!*option->value) {
            // A switch never takes the next argument: "--garbage off" turns it on and then reports
            // "off"; turning it off needs "--garbage=off".
            apply(result, *option, "1", "--" + name);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument whatever it looks like, so "--clock-offset -3600" works, but
            // "--serial --help" makes "--help" the serial number. The increment keeps the value
            // from being read again as an option.
            apply(result, *option, arguments[++i], "--" + name);
        } else {
            result.errors.push_back("--" + name + ": needs a value");
        }
    }
    return result;
}

} // namespace kestrova::sim
