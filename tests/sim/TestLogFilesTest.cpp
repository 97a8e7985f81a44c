#include "TestLogFiles.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova::sim;
using namespace kestrova::test;

// Commands one a line, blocks byte for byte; both appended to what the files held, each
// written through at once, and no file made for a log that was not asked for.
TEST(TestLogFiles, AppendsCommandsAndBlocksAsTheyCome) {
    TempDir dir;
    SimulatorOptions o;
    o.commandLog = dir.file("commands.txt");
    o.blockLog = dir.file("blocks.txt");
    writeFile(o.commandLog, "#BM?IDNF*\n");
    TestLogFiles logs(o);

    logs.commandReceived("#BMSMBSv*");
    EXPECT_EQ(readFile(o.commandLog), "#BM?IDNF*\n#BMSMBSv*\n");
    EXPECT_FALSE(std::filesystem::exists(o.blockLog)) << "made only by a first block";
    const std::string block =
        "MES=1.00;;;;V/m;4.00V\r\n;0;0;590;20.0;40.0-->01/01/20 00:00:00*\r\n";
    const std::string withNul("PAUSED\r\n*\r\n\0", 12);
    logs.blockSent(block);
    logs.blockSent(withNul);
    logs.commandReceived("#BM?MES*");
    EXPECT_EQ(readFile(o.blockLog), block + withNul);
    EXPECT_EQ(readFile(o.commandLog), "#BM?IDNF*\n#BMSMBSv*\n#BM?MES*\n");

    TestLogFiles none("", "");
    none.commandReceived("#BM?IDNF*");
    none.blockSent("PAUSED\r\n*\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}
