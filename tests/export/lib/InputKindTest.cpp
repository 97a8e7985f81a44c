/*
 * Checks that the first bytes of an input are enough to tell a session log from a memory dump, and
 * that anything else comes out as unknown. One table holds sample heads, put together from
 * DumpBuilder, the logged text helpers and plain strings. A single loop sends each head through
 * inputKindOf and then asks the two looksLike predicates whether they agree with the expected
 * kind.
 */
#include "InputKind.h"

#include "DumpBuilder.h"
#include "LoggedText.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Passing valid as false spoils the probe marker alone and keeps the name, so such a header can be
// rejected for no other reason.
DumpProbe probeNamed(const std::string& name, bool valid = true) {
    DumpProbe p;
    p.name = name;
    p.valid = valid;
    return p;
}

// A record whose instrument clock bytes spell a text's tag.
DumpRecord recordSpelling(const std::string& tag) {
    DumpRecord r = DumpRecord::at(45.5, 9.25);
    r.instrumentTime = tag;
    return r;
}

} // namespace

TEST(InputKind, TellsTheKindFromTheFirstBytes) {
    // Kept in a variable because a later case cuts the same bytes to 1023 and expects Unknown,
    // while the whole dump is recognised.
    const std::string dump = DumpBuilder().addDrive({{45.5, 9.25}, {45.6, 9.3}}).bytes();
    const std::string log = probeAnswer + blockLine(rmcAt("4530.0000", "00915.0000"));
    const struct {
        const char* what;
        std::string head;
        InputKind kind;
    } cases[] = {
        {"session log", log, InputKind::LoggedText},
        {"probe answer alone", probeAnswer, InputKind::LoggedText},
        {"records without the probe answer", blockLine(rmcAt("4530.0000", "00915.0000")),
         InputKind::LoggedText},
        {"log with LF line ends after other text", "notes\nMES=1;2;3;4\n", InputKind::LoggedText},
        {"dump of a four-band probe", dump, InputKind::MemoryDump},
        {"dump header without records", DumpBuilder().bytes(), InputKind::MemoryDump},
        {"dump of a one-band probe", DumpBuilder().block1(probeNamed("HZ-1K-71")).bytes(),
         InputKind::MemoryDump},
        // Checked as a dump first: record bytes may spell the text's tags.
        {"dump whose record spells MES=", DumpBuilder().add(recordSpelling("MES=00")).bytes(),
         InputKind::MemoryDump},
        {"dump whose record spells PRB=", DumpBuilder().add(recordSpelling("PRB=00")).bytes(),
         InputKind::MemoryDump},
        {"dump cut inside its header", dump.substr(0, 1023), InputKind::Unknown},
        {"dump header of an unknown probe",
         DumpBuilder().block1(probeNamed("XY-9")).add(DumpRecord::at(45.5, 9.25)).bytes(),
         InputKind::Unknown},
        {"dump header without the probe marker",
         DumpBuilder().block1(probeNamed("EZ-4K-72", false)).bytes(), InputKind::Unknown},
        {"empty", "", InputKind::Unknown},
        {"other text", "latitude,longitude\n45.5,9.25\n", InputKind::Unknown},
        {"tags in lower case", "prb=EZ-4K-72 mes=1", InputKind::Unknown},
        {"zero bytes", std::string(4096, '\0'), InputKind::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inputKindOf(c.head), c.kind);
        EXPECT_EQ(looksLikeMemoryDump(c.head), c.kind == InputKind::MemoryDump);
        // Tested in one direction only: a dump may hold the text's tags as well, so
        // looksLikeLoggedText may be true for other kinds and nothing is asserted there.
        if (c.kind == InputKind::LoggedText) {
            EXPECT_TRUE(looksLikeLoggedText(c.head));
        }
    }
}
