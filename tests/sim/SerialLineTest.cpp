#include "SerialLine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova::sim;
using namespace std::chrono_literals;
using Kind = SerialLine::FrameKind;

namespace {

SimulatorOptions with(Fault fault, long parameter = 0) {
    SimulatorOptions o;
    o.enable(fault, parameter);
    return o;
}

// Everything that has arrived by `now`.
std::string readAll(SerialLine& line, SimTime now) {
    line.deliver(now);
    return line.read(line.readable());
}

} // namespace

// 115200 baud carries 11.52 bytes a millisecond: a frame arrives whole when its last byte
// has, behind whatever was already on the way.
TEST(SerialLine, FramesQueueAtLineSpeed) {
    SerialLine line(SimulatorOptions{}, 1, 0ms);
    EXPECT_TRUE(line.idle());
    line.send(std::string(115, 'a'), Kind::Answer, 0ms); // 9.98 ms
    line.send(std::string(12, 'b'), Kind::Block, 0ms);   // behind it: 1.04 ms more
    EXPECT_FALSE(line.idle());
    EXPECT_EQ(line.nextArrival(), 10ms);
    line.deliver(9ms);
    EXPECT_EQ(line.readable(), 0u);
    line.deliver(10ms);
    EXPECT_EQ(line.readable(), 115u);
    EXPECT_EQ(line.nextArrival(), 12ms);
    line.deliver(12ms);
    EXPECT_TRUE(line.idle());
    EXPECT_EQ(line.read(114), std::string(114, 'a'));
    EXPECT_EQ(line.read(100), "a" + std::string(12, 'b'));
    EXPECT_EQ(line.nextArrival(), std::nullopt);

    // An idle line starts at once; dropping what arrived leaves what is on the way.
    line.send("cc", Kind::Answer, 100ms);
    line.send("dd", Kind::Answer, 100ms);
    line.deliver(101ms);
    line.dropArrived();
    EXPECT_EQ(line.readable(), 0u);
    EXPECT_EQ(readAll(line, 102ms), "dd");
}

// The faults that need no dice, frame kind by frame kind; the memory read is never touched.
TEST(SerialLine, FrameFaultsByKind) {
    const struct {
        Fault fault;
        Kind kind;
        std::string sent, arrives;
    } cases[] = {
        {Fault::AnswersWithoutHash, Kind::Answer, "#BM MDM=0*\r\n", "BM MDM=0*\r\n"},
        {Fault::AnswersWithoutHash, Kind::Block, "#BM MDM=0*\r\n", "#BM MDM=0*\r\n"},
        {Fault::NulInChunk, Kind::Answer, "abcdef", std::string("abc\0def", 7)},
        {Fault::NulInChunk, Kind::Block, "abcde", std::string("ab\0cde", 6)},
        {Fault::NulInChunk, Kind::Answer, "a", "a"},
        {Fault::NulInBlocks, Kind::Block, "abcdef", std::string("abc\0def", 7)},
        {Fault::NulInBlocks, Kind::Answer, "abcdef", "abcdef"},
        {Fault::NulInChunk, Kind::Raw, "#BM abcdef", "#BM abcdef"},
        {Fault::AnswersWithoutHash, Kind::Raw, "#BM abcdef", "#BM abcdef"},
        {Fault::GarbageBetweenFrames, Kind::Raw, "#BM abcdef", "#BM abcdef"},
        {Fault::SplitFrames, Kind::Raw, "#BM abcdef", "#BM abcdef"},
    };
    for (const auto& c : cases) {
        SerialLine line(with(c.fault), 1, 0ms);
        line.send(c.sent, c.kind, 0ms);
        EXPECT_EQ(readAll(line, 1000ms), c.arrives)
            << faultName(c.fault) << ", kind " << static_cast<int>(c.kind);
    }

    // The memory read goes in 4 KiB pieces, one after the other at line speed.
    SerialLine line(SimulatorOptions{}, 1, 0ms);
    line.send(std::string(10000, 'm'), Kind::Raw, 0ms);
    line.deliver(355ms);
    EXPECT_EQ(line.readable(), 0u);
    line.deliver(356ms); // 4096 bytes take 355.6 ms
    EXPECT_EQ(line.readable(), 4096u);
    line.deliver(868ms);
    EXPECT_EQ(line.readable(), 8192u);
    line.deliver(869ms); // and the last 1808 bytes 156.9 ms more
    EXPECT_EQ(line.readable(), 10000u);
}

// Blocks wait for the N-th, then all leave at its time; anything else, or silence, lets
// them out first; a silent line sends nothing more.
TEST(SerialLine, BurstsAndSilence) {
    SerialLine line(with(Fault::BurstBlocks, 3), 1, 0ms);
    line.send("A1*\r\n", Kind::Block, 100ms);
    line.send("B2*\r\n", Kind::Block, 200ms);
    EXPECT_EQ(line.nextArrival(), std::nullopt);
    EXPECT_FALSE(line.idle()) << "held blocks are on their way";
    EXPECT_EQ(readAll(line, 299ms), "");
    line.send("C3*\r\n", Kind::Block, 300ms);
    EXPECT_EQ(line.nextArrival(), 301ms);
    EXPECT_EQ(readAll(line, 301ms), "A1*\r\n");
    EXPECT_EQ(readAll(line, 303ms), "B2*\r\nC3*\r\n");

    const struct {
        const char* what;
        std::function<void(SerialLine&)> then;
        std::string arrives;
    } releases[] = {
        {"an answer", [](SerialLine& l) { l.send("#OK*\r\n", Kind::Answer, 500ms); },
         "D4*\r\nE5*\r\n#OK*\r\n"},
        {"the memory read", [](SerialLine& l) { l.send("MEM", Kind::Raw, 500ms); },
         "D4*\r\nE5*\r\nMEM"},
        {"silence",
         [](SerialLine& l) {
             l.fallSilent(500ms);
             l.send("#OK*\r\n", Kind::Answer, 500ms);
             l.send("F6*\r\n", Kind::Block, 600ms);
             l.send("MEM", Kind::Raw, 600ms);
         },
         "D4*\r\nE5*\r\n"},
    };
    for (const auto& r : releases) {
        SerialLine held(with(Fault::BurstBlocks, 3), 1, 0ms);
        held.send("D4*\r\n", Kind::Block, 400ms);
        held.send("E5*\r\n", Kind::Block, 450ms);
        r.then(held);
        EXPECT_EQ(readAll(held, 499ms), "") << r.what;
        EXPECT_EQ(readAll(held, 10000ms), r.arrives) << r.what;
        EXPECT_TRUE(held.idle()) << r.what;
    }
}

// The same seed gives the same pieces and noise; another seed other ones.
TEST(SerialLine, RandomFaultsFollowTheSeed) {
    auto arrivals = [](std::uint64_t seed) {
        SimulatorOptions o;
        o.enable(Fault::SplitFrames).enable(Fault::GarbageBetweenFrames);
        SerialLine line(o, seed, 0ms);
        for (int i = 0; i < 5; ++i)
            line.send("#BM MDM=0*\r\n", i % 2 ? Kind::Answer : Kind::Block, SimTime(i * 100));
        std::vector<std::pair<long long, std::string>> out;
        for (SimTime t = 0ms; t < 1000ms; t += 1ms)
            if (const std::string bytes = readAll(line, t); !bytes.empty())
                out.emplace_back(t.count(), bytes);
        return out;
    };
    EXPECT_EQ(arrivals(5), arrivals(5));
    EXPECT_NE(arrivals(5), arrivals(6));
}
