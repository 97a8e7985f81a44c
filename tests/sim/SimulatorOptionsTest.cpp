/*
 * Checks that simulator settings given as environment variables or command-line arguments end up
 * in the same SimulatorOptions, and that unusable text is reported while the rest still applies.
 * The expectations are driven by tables: the tests walk optionTable() and faultTable() and compare
 * them with the sample cases, the help text, the README and the parser's results. A row added to
 * one of those places without the others therefore makes a test fail. Parsing is tested apart from
 * servingProblems(), a second and stricter check that runs on options already filled in. The tests
 * share no mutable state, so they can run in any order.
 */
#include "SimulatorOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

using namespace kestrova::sim;
using namespace std::chrono_literals;

namespace {

// Stands in for the process environment, so no test has to change real variables. A name missing
// from the map yields nullptr, as getenv does, while a name mapped to "" yields an empty string.
// The pointers handed out point into the map's own strings, so they are good only while the map
// lives. A map written inline in the call lasts until that full expression ends.
ParsedOptions fromEnvironment(const std::map<std::string, std::string>& variables) {
    return optionsFromEnvironment([&](const char* name) -> const char* {
        const auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    });
}

// One sample per option. The value has to differ in effect from the default, because the test that
// uses these cases first asserts that holds is false on untouched options.
struct Case {
    const char* name; // option name
    const char* value;
    std::function<bool(const SimulatorOptions&)> holds;
};

// One case per option: the text, and what it must set.
const std::vector<Case>& everyOption() {
    // Built once on the first call and returned by reference, so the size check and the loop over
    // cases see the same list.
    static const std::vector<Case> cases = {
        {"model", "ZMR-Q470-01", [](auto& o) { return o.instrumentModel == "ZMR-Q470-01"; }},
        {"firmware", "1.60", [](auto& o) { return o.firmwareVersion == "1.60"; }},
        {"firmware-date", "01/02/19", [](auto& o) { return o.firmwareDate == "01/02/19"; }},
        {"serial", "99Q9999", [](auto& o) { return o.serialNumber == "99Q9999"; }},
        {"probe", "EZ-1K-75", [](auto& o) { return o.probeModel == "EZ-1K-75"; }},
        {"calibration", "03/04/21", [](auto& o) { return o.calibrationDate == "03/04/21"; }},
        {"unit", "kV/m", [](auto& o) { return o.unit == "kV/m"; }},
        {"period", "250", [](auto& o) { return o.blockPeriod == 250ms; }},
        {"route", "45.1,9.2;-33.5,-70.25;0,0",
         [](auto& o) {
             // Three points separated by semicolons, each written as latitude,longitude. The
             // middle one has both signs negative, so a lost minus or swapped coordinates would
             // show.
             return o.route.size() == 3 && o.route[1].latitude == -33.5 &&
                    o.route[1].longitude == -70.25 && o.route[2].latitude == 0.0;
         }},
        {"speed", "12.5", [](auto& o) { return o.speed == 12.5; }},
        {"field-min", "1.5", [](auto& o) { return o.fieldMin == 1.5; }},
        {"field-max", "12", [](auto& o) { return o.fieldMax == 12.0; }},
        // 2024-12-14 14:30:15 UTC.
        {"gps-start", "14/12/24 14:30:15", [](auto& o) { return o.gpsStart == 1734186615000; }},
        {"clock-offset", "-7200", [](auto& o) { return o.clockOffsetSeconds == -7200; }},
        {"erase-time", "0", [](auto& o) { return o.eraseTime == 0ms; }},
        {"seed", "12345", [](auto& o) { return o.seed == 12345u; }},
        {"command-log", "/tmp/commands.txt",
         [](auto& o) { return o.commandLog == "/tmp/commands.txt"; }},
        {"block-log", "/tmp/blocks.txt", [](auto& o) { return o.blockLog == "/tmp/blocks.txt"; }},
        {"split-frames", "1", [](auto& o) { return o.has(Fault::SplitFrames); }},
        {"nul-bytes", "on", [](auto& o) { return o.has(Fault::NulInChunk); }},
        {"nul-in-blocks", "1",
         [](auto& o) { return o.has(Fault::NulInBlocks) && !o.has(Fault::NulInChunk); }},
        {"garbage", "yes", [](auto& o) { return o.has(Fault::GarbageBetweenFrames); }},
        {"burst-blocks", "5",
         [](auto& o) { return o.has(Fault::BurstBlocks) && o.parameter(Fault::BurstBlocks) == 5; }},
        {"silent-after", "7",
         [](auto& o) { return o.has(Fault::SilentAfter) && o.parameter(Fault::SilentAfter) == 7; }},
        {"no-hash", "true", [](auto& o) { return o.has(Fault::AnswersWithoutHash); }},
        {"paused-before-answer", "1", [](auto& o) { return o.has(Fault::PausedBeforeAnswer); }},
        {"void-fixes", "1", [](auto& o) { return o.has(Fault::VoidFixes); }},
        {"gsa", "1", [](auto& o) { return o.has(Fault::GsaSentence); }},
        {"no-gps", "1", [](auto& o) { return o.has(Fault::NoGpsSentence); }},
        {"low-battery", "1", [](auto& o) { return o.has(Fault::LowBattery); }},
        {"probe-exchange-after", "0",
         [](auto& o) {
             // Zero is a legal count here, so has() is checked apart from parameter(): a count of
             // 0 must not read as the fault being off.
             return o.has(Fault::ProbeExchange) && o.parameter(Fault::ProbeExchange) == 0;
         }},
        {"wifi-stays-on", "1", [](auto& o) { return o.has(Fault::WifiStaysOn); }},
        {"refuse-erase", "2",
         [](auto& o) {
             return o.has(Fault::RefusedErase) && o.parameter(Fault::RefusedErase) == 2;
         }},
        {"wrong-clock-echo", "1", [](auto& o) { return o.has(Fault::WrongClockEcho); }},
        {"unplug-after", "30",
         [](auto& o) { return o.has(Fault::Unplug) && o.parameter(Fault::Unplug) == 30; }},
    };
    return cases;
}

} // namespace

// Ties the option table, the fault enumeration, the sample cases and both help texts together.
TEST(SimulatorOptions, TableNamesAreUniqueAndCoverEveryFault) {
    std::set<std::string> names;
    // insert() reports false in second when the name was already there, which is how a duplicate
    // row is caught.
    for (const OptionSpec& o : optionTable())
        EXPECT_TRUE(names.insert(o.name).second) << o.name;
    // An option added to the table without a sample case makes the two sizes differ, so new
    // options can't go untested unnoticed.
    EXPECT_EQ(names.size(), everyOption().size());
    // Relies on the Fault values running from 0 to faultCount - 1 without gaps, since each index
    // is cast straight to the enumeration.
    for (std::size_t f = 0; f < faultCount; ++f)
        EXPECT_EQ(names.count(faultName(static_cast<Fault>(f))), 1u) << f;
    EXPECT_EQ(environmentName(optionTable()[0]), "KESTROVA_SIM_MODEL");

    const std::string cli = optionsHelp(false), environment = optionsHelp(true);
    for (const OptionSpec& o : optionTable()) {
        EXPECT_NE(cli.find(std::string("--") + o.name), std::string::npos) << o.name;
        EXPECT_NE(environment.find(environmentName(o) + "="), std::string::npos) << o.name;
    }
    EXPECT_NE(environment.find("KESTROVA_SIM_PROBE_EXCHANGE_AFTER=N"), std::string::npos);
    // The blank after the name is the point: a help line reading --void-fixes=N would not match.
    EXPECT_NE(cli.find("--void-fixes "), std::string::npos); // a switch takes no value
}

TEST(SimulatorOptions, DefaultsWithNothingSet) {
    // With an empty map each lookup gives nullptr, so what is left are the built-in defaults.
    const ParsedOptions parsed = fromEnvironment({});
    EXPECT_TRUE(parsed.errors.empty());
    const SimulatorOptions& o = parsed.options;
    EXPECT_EQ(o.instrumentModel, "ZMR-Q470-00");
    EXPECT_EQ(o.probeModel, "EZ-4K-72");
    EXPECT_EQ(o.blockPeriod, 1000ms);
    EXPECT_EQ(o.gpsStart, 1583399220000); // 05/03/20 09:07:00
    // The faults array is indexed by the numeric value of Fault.
    for (std::size_t f = 0; f < faultCount; ++f)
        EXPECT_FALSE(o.faults[f].on);
    // Empty variables count as unset.
    EXPECT_TRUE(fromEnvironment({{"KESTROVA_SIM_PERIOD", ""}}).errors.empty());
}

// Runs each sample through the environment, then --name=value, then a third shape that depends on
// whether the option takes a value. All of them must satisfy the same predicate.
TEST(SimulatorOptions, EveryOptionFromTheEnvironmentAndTheCommandLine) {
    for (const Case& c : everyOption()) {
        // The pointer is used after the search loop ends, so the rows optionTable() hands out must
        // outlive that call.
        const OptionSpec* option = nullptr;
        for (const OptionSpec& o : optionTable())
            if (std::string(o.name) == c.name)
                option = &o;
        ASSERT_NE(option, nullptr) << c.name;
        // Without this, a sample equal to the default would pass even if the parser ignored it.
        // For example, period uses 250 because the default is 1000 ms.
        ASSERT_FALSE(c.holds(SimulatorOptions{})) << c.name << " holds by default";

        const ParsedOptions env = fromEnvironment({{environmentName(*option), c.value}});
        EXPECT_TRUE(env.errors.empty()) << c.name;
        EXPECT_TRUE(c.holds(env.options)) << "environment: " << c.name;

        const ParsedOptions joined =
            optionsFromArguments({std::string("--") + c.name + "=" + c.value});
        EXPECT_TRUE(joined.errors.empty()) << c.name;
        EXPECT_TRUE(c.holds(joined.options)) << "--name=value: " << c.name;

        // An empty value text in the table row marks a switch, so the two-argument form is tried
        // only for options that take a value.
        if (*option->value) {
            // The clock-offset sample puts -7200 in an argument of its own, so a value starting
            // with a dash must still be taken as the value.
            const ParsedOptions separate =
                optionsFromArguments({std::string("--") + c.name, c.value});
            EXPECT_TRUE(separate.errors.empty()) << c.name;
            EXPECT_TRUE(c.holds(separate.options)) << "--name value: " << c.name;
        } else {
            const ParsedOptions alone = optionsFromArguments({std::string("--") + c.name});
            EXPECT_TRUE(alone.errors.empty()) << c.name;
            EXPECT_TRUE(c.holds(alone.options)) << "--name: " << c.name;
        }
    }
}

TEST(SimulatorOptions, SwitchesTurnOffAgain) {
    // The repeated switch shows that the later argument wins: --void-fixes turns the fault on and
    // --void-fixes=0 turns it off again.
    const ParsedOptions parsed =
        optionsFromArguments({"--void-fixes", "--void-fixes=0", "--gsa=off", "--no-gps=no"});
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_FALSE(parsed.options.has(Fault::VoidFixes));
    EXPECT_FALSE(parsed.options.has(Fault::GsaSentence));
    EXPECT_FALSE(
        fromEnvironment({{"KESTROVA_SIM_LOW_BATTERY", "false"}}).options.has(Fault::LowBattery));
}

TEST(SimulatorOptions, RejectedValuesAreReportedAndTheRestStillApplies) {
    // Many rows sit just past a limit: a period of 9 or 3600001, a clock offset of 43201. Others
    // are malformed text, such as a trailing blank or a one-digit day, or impossible values, such
    // as 31 February or latitude 95. The empty model is an error here, although an empty
    // environment variable counts as unset.
    const char* wrong[][2] = {
        {"period", "9"},
        {"period", "3600001"},
        {"period", "1s"},
        {"period", "250 "},
        {"route", "45.1,9.2"},
        {"route", "45.1,9.2;45.2"},
        {"route", "45.1,9.2;95,9"},
        {"route", "45.1;9.2"},
        {"speed", "-1"},
        {"speed", "nan"},
        {"field-max", "65.5"},
        {"gps-start", "31/02/20 10:00:00"},
        {"gps-start", "05/03/20 24:00:00"},
        {"gps-start", "5/3/20 10:00:00"},
        {"clock-offset", "43201"},
        {"refuse-erase", "3"},
        {"silent-after", "-1"},
        {"burst-blocks", "1"},
        {"burst-blocks", "101"},
        {"void-fixes", "maybe"},
        {"paused-before-answer", "2"},
        {"seed", "-4"},
        {"model", ""},
    };
    for (const auto& w : wrong) {
        const std::string argument = std::string("--") + w[0] + "=" + w[1];
        // The good option comes after the bad one, so its value arrives only if parsing goes on
        // past the error.
        const ParsedOptions parsed = optionsFromArguments({argument, "--probe=EZ-1K-73"});
        // Has to be an ASSERT, because the next line reads errors[0].
        ASSERT_EQ(parsed.errors.size(), 1u) << argument;
        // rfind with position 0 can match only at the start, so this is a "starts with" test: the
        // message must open with the argument as typed.
        EXPECT_EQ(parsed.errors[0].rfind(argument + ": ", 0), 0u) << parsed.errors[0];
        EXPECT_EQ(parsed.options.probeModel, "EZ-1K-73") << argument;
    }
    // The default is kept where the value was refused.
    EXPECT_EQ(optionsFromArguments({"--period=5"}).options.blockPeriod, 1000ms);

    // From the environment the message opens with the variable name, not the flag, so users see
    // what they actually set.
    const ParsedOptions env = fromEnvironment({{"KESTROVA_SIM_PERIOD", "fast"}});
    ASSERT_EQ(env.errors.size(), 1u);
    EXPECT_EQ(env.errors[0].rfind("KESTROVA_SIM_PERIOD=fast: ", 0), 0u) << env.errors[0];
}

TEST(SimulatorOptions, CommandLineShapes) {
    EXPECT_TRUE(optionsFromArguments({"--help"}).help);
    // Help is recognised after other options too, not only as the first argument.
    EXPECT_TRUE(optionsFromArguments({"--period=100", "-h"}).help);
    EXPECT_FALSE(optionsFromArguments({"--period=100"}).help);

    // The messages are compared whole. An unknown option is reported by its name without the
    // value, while text lacking the leading dashes is quoted in full.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
        {{"--colour=red"}, "--colour: unknown option"},
        {{"period=100"}, "period=100: not an option"},
        {{"--period"}, "--period: needs a value"},
    };
    for (const auto& w : wrong) {
        const ParsedOptions parsed = optionsFromArguments(w.first);
        ASSERT_EQ(parsed.errors.size(), 1u);
        EXPECT_EQ(parsed.errors[0], w.second);
    }
    // A value may contain '=' and blanks.
    EXPECT_EQ(optionsFromArguments({"--serial=A=B C"}).options.serialNumber, "A=B C");
    EXPECT_EQ(optionsFromArguments({"--gps-start", "01/01/21 00:00:00"}).options.gpsStart,
              1609459200000);
}

namespace {

// Finds a table row by name and returns a reference into the table. An unknown name throws, which
// fails the calling test instead of giving it a wrong row.
const OptionSpec& optionNamed(const std::string& name) {
    for (const OptionSpec& o : optionTable())
        if (name == o.name)
            return o;
    throw std::invalid_argument(name);
}

} // namespace

// Each fault row makes its option: a switch takes the on/off words only, a counted fault
// the ends of its range and nothing past them, from either source.
TEST(SimulatorOptions, FaultRowsMakeTheirOptions) {
    for (const FaultOption& f : faultTable()) {
        SCOPED_TRACE(f.name);
        EXPECT_STREQ(faultName(f.fault), f.name);
        const std::string flag = std::string("--") + f.name;
        const std::string variable = environmentName(optionNamed(f.name));
        // For a switch both sources must turn it on, and a number such as 5 is refused because it
        // isn't an on/off word.
        if (!*f.value) {
            EXPECT_TRUE(optionsFromArguments({flag}).options.has(f.fault));
            EXPECT_TRUE(fromEnvironment({{variable, "on"}}).options.has(f.fault));
            EXPECT_EQ(optionsFromArguments({flag + "=5"}).errors.size(), 1u);
            continue;
        }
        // Makes sure the range has two distinct ends before they are used as samples.
        ASSERT_LT(f.low, f.high);
        for (long n : {f.low, f.high}) {
            const ParsedOptions parsed = fromEnvironment({{variable, std::to_string(n)}});
            EXPECT_TRUE(parsed.errors.empty()) << n;
            EXPECT_TRUE(parsed.options.has(f.fault)) << n;
            EXPECT_EQ(parsed.options.parameter(f.fault), n);
        }
        // One step outside each end. For a range of 2 to 100 this would send 1 and 101, and each
        // must give one error and leave the fault off.
        for (long n : {f.low - 1, f.high + 1}) {
            const ParsedOptions parsed = optionsFromArguments({flag + "=" + std::to_string(n)});
            EXPECT_EQ(parsed.errors.size(), 1u) << n;
            EXPECT_FALSE(parsed.options.has(f.fault)) << n;
        }
        // The flag is the last argument, so there is nothing after it to take as its value.
        EXPECT_EQ(optionsFromArguments({flag}).errors,
                  std::vector<std::string>{flag + ": needs a value"});
    }
}

// sim/README.md's table of faults says what the fault table says: one row per fault, the
// same flag, variable and text (the README marks code with backticks).
TEST(SimulatorOptions, ReadmeListsTheFaultsAsTheTableDoes) {
    const std::filesystem::path readme =
        std::filesystem::path(KESTROVA_SOURCE_DIR) / "sim" / "README.md";
    std::ifstream in(readme);
    ASSERT_TRUE(in) << readme;
    // Fault rows have three cells, option rows four.
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        // Only table rows whose first cell starts with a flag in backticks pass, which skips
        // headings, separator rows and prose. It also guarantees at least five characters, so
        // size() - 4 below can't wrap around.
        if (line.rfind("| `--", 0) != 0)
            continue;
        // "| a | b | c |": the cells between the outer bars.
        const std::string inner = line.substr(2, line.size() - 4);
        std::vector<std::string> cells;
        std::size_t from = 0;
        // Splits on the three-character separator. For "a | b | c" the bars are found at 1 and 5,
        // so cells start at 0, 4 and 8, and the last one is added after the loop.
        for (std::size_t bar; (bar = inner.find(" | ", from)) != std::string::npos; from = bar + 3)
            cells.push_back(inner.substr(from, bar - from));
        cells.push_back(inner.substr(from));
        if (cells.size() == 3)
            rows[cells[0]] = cells;
    }
    // The lookups below go from the table to the README and would pass over a README row for an
    // unknown flag. The count catches that.
    EXPECT_EQ(rows.size(), faultCount);
    for (const FaultOption& f : faultTable()) {
        // Rebuilds the first cell exactly as the README writes it, backticks included: a switch is
        // the bare flag, a counted fault has = and its value text appended.
        const std::string flag =
            std::string("`--") + f.name + (*f.value ? std::string("=") + f.value : "") + "`";
        const auto row = rows.find(flag);
        ASSERT_NE(row, rows.end()) << flag;
        EXPECT_EQ(row->second[1], "`" + environmentName(optionNamed(f.name)) + "`");
        // Works on a copy, since the help text is compared without the README's code marks.
        std::string text = row->second[2];
        text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
        EXPECT_EQ(text, f.help) << flag;
    }
}

// q470-sim's checks before serving: what an instrument may be passes, what none would be is
// refused with one message naming the option; the environment still takes such values.
TEST(SimulatorOptions, ServingProblems) {
    EXPECT_TRUE(servingProblems(SimulatorOptions{}).empty());
    // All pairs of ten probes and five units, 50 in total, so a unit isn't tied to a particular
    // probe.
    for (const char* probe : {"EZ-1K-71", "EZ-1K-73", "EZ-4K-71", "EZ-4K-72", "HZ-1K-71",
                              "EZ-1K-75", "EZ-1K-76", "EZ-1K-78", "EZ-1K-77", "EZ-2K-70"})
        for (const char* unit : {"V/m", "A/m", "mT", "kV/m", "uT"}) {
            SimulatorOptions o;
            o.probeModel = probe;
            o.unit = unit;
            EXPECT_TRUE(servingProblems(o).empty()) << probe << " " << unit;
        }
    // Local to this test and hides the Case above. Here set spoils one thing in otherwise default
    // options.
    struct Case {
        std::function<void(SimulatorOptions&)> set;
        const char* message;
    };
    // The messages are prefixes. Among the dates, 29/02/21 fails because 2021 is no leap year, and
    // 12/13/19 because the day comes first and there is no month 13. The last case changes only
    // the minimum, to 8.5, which then exceeds the default maximum of 8.
    const Case cases[] = {
        {[](auto& o) { o.probeModel = "EZ"; }, "--probe=EZ: expects a probe model"},
        {[](auto& o) { o.probeModel = "ez-4k-72"; }, "--probe=ez-4k-72: expects"},
        {[](auto& o) { o.probeModel = "EZ-0K-72"; }, "--probe=EZ-0K-72: expects"},
        {[](auto& o) { o.probeModel = "EZ-4K-723"; }, "--probe=EZ-4K-723: expects"},
        {[](auto& o) { o.unit = "<script>"; }, "--unit=<script>: expects a unit"},
        {[](auto& o) { o.unit = "V/m;x"; }, "--unit=V/m;x: expects a unit"},
        {[](auto& o) { o.unit = "V m"; }, "--unit=V m: expects a unit"},
        {[](auto& o) { o.unit = "\xC2\xB5T"; }, "--unit=\xC2\xB5T: expects a unit"},
        {[](auto& o) { o.unit = "mW/cm2abc"; }, "--unit=mW/cm2abc: expects a unit"},
        {[](auto& o) { o.firmwareDate = "garbage"; }, "--firmware-date=garbage: expects a date"},
        {[](auto& o) { o.firmwareDate = "29/02/21"; }, "--firmware-date=29/02/21: expects"},
        {[](auto& o) { o.firmwareDate = "14/1/20"; }, "--firmware-date=14/1/20: expects"},
        {[](auto& o) { o.calibrationDate = "12/13/19"; }, "--calibration=12/13/19: expects"},
        {[](auto& o) { o.fieldMin = 8.5; }, "--field-min=8.5 above --field-max=8:"},
    };
    for (const Case& c : cases) {
        SimulatorOptions o;
        c.set(o);
        const std::vector<std::string> problems = servingProblems(o);
        // Exactly one problem is expected, so a single bad value must not set off further
        // complaints.
        ASSERT_EQ(problems.size(), 1u) << c.message;
        EXPECT_EQ(problems[0].rfind(c.message, 0), 0u) << problems[0];
    }
    // The library's environment takes them as they stand, for the program's tests.
    const ParsedOptions fromEnvironment = optionsFromEnvironment([](const char* name) {
        return std::string(name) == "KESTROVA_SIM_UNIT" ? "V/m;extra" : nullptr;
    });
    EXPECT_TRUE(fromEnvironment.errors.empty());
    EXPECT_EQ(fromEnvironment.options.unit, "V/m;extra");
}
