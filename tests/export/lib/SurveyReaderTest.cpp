#include "SurveyReader.h"

#include "DumpBuilder.h"
#include "LoggedText.h"
#include "MemoryDump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// A drive of `count` blocks, each at its own position.
std::string logOf(int count) {
    std::string log = probeAnswer;
    for (int i = 0; i < count; ++i) {
        const std::string minutes = std::to_string(1000 + i);
        log += blockLine(rmcAt("4530." + minutes, "00915." + minutes));
    }
    return log;
}

SurveyRead readInPieces(const std::string& bytes, ReadAs readAs, std::size_t pieceSize) {
    SurveyReader reader(readAs, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        reader.feed(std::string_view(bytes).substr(at, pieceSize));
    return reader.finish();
}

std::vector<std::pair<double, double>> positionsOf(const LoggedTrack& track) {
    std::vector<std::pair<double, double>> positions;
    for (const MeasurementRecord& r : track.records)
        positions.emplace_back(toDecimalDegrees(r.latitude), toDecimalDegrees(r.longitude));
    return positions;
}

} // namespace

// How an input is read, and what is noted of its kind: by content the windows never read
// a file as the wrong kind; read as the user said, a disagreeing content is noted.
TEST(SurveyReader, ReadsAsTheContentOrTheUserSaysAndNotesADisagreement) {
    using Note = SurveyRead::KindNote;
    const std::string log = logOf(3);
    const std::string dump = DumpBuilder().addDrive({{45.5, 9.25}, {45.6, 9.3}}).bytes();
    const std::string other = "latitude,longitude\n45.5,9.25\n";
    const struct {
        const char* what;
        const std::string& bytes;
        ReadAs readAs;
        InputKind readAsKind;
        Note note;
        std::size_t records;
    } cases[] = {
        {"log by content", log, ReadAs::Content, InputKind::LoggedText, Note::None, 3},
        {"dump by content", dump, ReadAs::Content, InputKind::MemoryDump, Note::None, 2},
        {"log as a log", log, ReadAs::LoggedText, InputKind::LoggedText, Note::None, 3},
        {"dump as a dump", dump, ReadAs::MemoryDump, InputKind::MemoryDump, Note::None, 2},
        {"dump as a log", dump, ReadAs::LoggedText, InputKind::LoggedText, Note::DumpReadAsText, 0},
        {"log as a dump", log, ReadAs::MemoryDump, InputKind::MemoryDump, Note::TextReadAsDump, 0},
        {"empty by content", "", ReadAs::Content, InputKind::LoggedText, Note::Empty, 0},
        {"empty as a dump", "", ReadAs::MemoryDump, InputKind::MemoryDump, Note::Empty, 0},
        {"other text by content", other, ReadAs::Content, InputKind::LoggedText, Note::NeitherKind,
         0},
        {"other text as a log", other, ReadAs::LoggedText, InputKind::LoggedText, Note::NeitherKind,
         0},
        {"other text as a dump", other, ReadAs::MemoryDump, InputKind::MemoryDump, Note::None, 0},
        // The probe answer is what makes a text a log, wherever it comes.
        {"probe answer behind the head", std::string(inputKindHeadSize, '\n') + log,
         ReadAs::Content, InputKind::LoggedText, Note::None, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SurveyRead read = readInPieces(c.bytes, c.readAs, 1000);
        EXPECT_EQ(read.readAs, c.readAsKind);
        EXPECT_EQ(read.content,
                  inputKindOf(std::string_view(c.bytes).substr(0, inputKindHeadSize)));
        EXPECT_EQ(read.note, c.note);
        EXPECT_EQ(read.bytes, c.bytes.size());
        EXPECT_EQ(read.track.records.size(), c.records);
        EXPECT_EQ(read.points, c.records);
    }
}

// However the input is cut into pieces, around the head's end too, the track is the one
// of the whole input.
TEST(SurveyReader, PiecesOfAnySizeGiveTheTrackOfTheWhole) {
    const std::string log = logOf(800); // longer than the head
    ASSERT_GT(log.size(), inputKindHeadSize);
    DumpBuilder builder;
    for (int i = 0; i < 1200; ++i)
        builder.add(DumpRecord::at(45.5 + i * 1e-4, 9.25));
    const std::string dump = builder.bytes();
    ASSERT_GT(dump.size(), inputKindHeadSize);
    const auto wholeLog = positionsOf(fromText(log));
    const auto wholeDump = positionsOf(fromMemoryDump(dump));
    ASSERT_EQ(wholeLog.size(), 800u);
    ASSERT_EQ(wholeDump.size(), 1200u);
    for (std::size_t pieceSize : {std::size_t(1), std::size_t(7), inputKindHeadSize - 1,
                                  inputKindHeadSize, inputKindHeadSize + 1, std::size_t(1) << 20}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(positionsOf(readInPieces(log, ReadAs::Content, pieceSize).track), wholeLog);
        EXPECT_EQ(positionsOf(readInPieces(log, ReadAs::LoggedText, pieceSize).track), wholeLog);
        EXPECT_EQ(positionsOf(readInPieces(dump, ReadAs::Content, pieceSize).track), wholeDump);
        EXPECT_EQ(positionsOf(readInPieces(dump, ReadAs::MemoryDump, pieceSize).track), wholeDump);
    }
}

// A malformed record is named by its offset in the whole input, whether it stands in the
// head held back to tell the kind or behind it.
TEST(SurveyReader, AMalformedRecordIsNamedByItsOffsetInTheWholeInput) {
    const std::string bad = blockLine(rmcAt("4530.0000", "00915.0000", "A", "0907"));
    for (const std::string& before : {logOf(2), logOf(800)}) {
        SCOPED_TRACE(before.size());
        for (ReadAs readAs : {ReadAs::Content, ReadAs::LoggedText}) {
            try {
                readInPieces(before + bad + logOf(2), readAs, 4096);
                ADD_FAILURE() << "no parse error";
            } catch (const ParseError& e) {
                EXPECT_EQ(e.offset(), before.size() + 4);
            }
        }
    }
}

TEST(SurveyReader, ReadsAStreamToItsEnd) {
    const std::string log = logOf(5);
    std::istringstream in(log);
    SurveyReader reader(ReadAs::Content);
    ASSERT_TRUE(reader.feedAll(in));
    const SurveyRead read = reader.finish();
    EXPECT_EQ(read.bytes, log.size());
    EXPECT_EQ(read.track.records.size(), 5u);

    // A stream that fails to read is said to.
    std::istringstream broken(log);
    broken.setstate(std::ios::badbit);
    SurveyReader other(ReadAs::Content);
    EXPECT_FALSE(other.feedAll(broken));
}
