// q470-sim run as a process, talked to over its real pseudo-terminal.

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads from fd until `done` says the text is complete, the other side closes, or five
// seconds pass (a bound for a broken build, not a wait the test relies on).
template <typename Done> std::string readUntil(int fd, Done done) {
    std::string text;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!done(text)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

class Simulator {
public:
    explicit Simulator(std::vector<std::string> arguments) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        arguments.insert(arguments.begin(), KESTROVA_Q470_SIM);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, KESTROVA_Q470_SIM, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        stdoutFd = out[0];
        stderrFd = err[0];
    }
    ~Simulator() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(stdoutFd);
        close(stderrFd);
    }

    std::string firstLine() {
        const std::string text = readUntil(
            stdoutFd, [](const std::string& t) { return t.find('\n') != std::string::npos; });
        return text.substr(0, text.find('\n'));
    }
    std::string allOutput() {
        return readUntil(stdoutFd, [](const std::string&) { return false; });
    }
    std::string allErrors() {
        return readUntil(stderrFd, [](const std::string&) { return false; });
    }
    // The exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    int stdoutFd = -1, stderrFd = -1;
};

int openRaw(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

bool hasFrameEnd(const std::string& t) {
    return t.find("*\r\n") != std::string::npos;
}

} // namespace

TEST(PseudoTerminalServer, AnswersOverItsDeviceAndStopsOnSigterm) {
    Simulator sim({"--period=50", "--verbose"});
    ASSERT_GT(sim.pid, 0);
    const std::string path = sim.firstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    const int fd = openRaw(path);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    const std::string command = "#BM?IDNF*";
    ASSERT_EQ(write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(readUntil(fd, hasFrameEnd),
              "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");

    // The stream at the period given on the command line, then Stop.
    ASSERT_EQ(write(fd, "#BMSMBSv*", 9), 9);
    const std::string blocks = readUntil(fd, [](const std::string& t) {
        std::size_t ends = 0;
        for (std::size_t at = t.find("*\r\n"); at != std::string::npos;
             at = t.find("*\r\n", at + 1))
            ++ends;
        return ends >= 2;
    });
    EXPECT_EQ(blocks.rfind("MES=", 0), 0u) << blocks;
    ASSERT_EQ(write(fd, "#BM?MES*", 8), 8);
    EXPECT_NE(
        readUntil(fd, [](const std::string& t) { return t.find("#BM MES=") != std::string::npos; })
            .find("#BM MES="),
        std::string::npos);
    close(fd);

    ASSERT_EQ(kill(sim.pid, SIGTERM), 0);
    EXPECT_EQ(sim.wait(), 0);
    // The commands went to standard error, one a line.
    EXPECT_EQ(sim.allErrors(), "#BM?IDNF*\n#BMSMBSv*\n#BM?MES*\n");
    // With the server gone, so is its device.
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// The device stays usable for the next program: close, reopen, ask again.
TEST(PseudoTerminalServer, ServesOneProgramAfterAnother) {
    Simulator sim({});
    const std::string path = sim.firstLine();
    for (int round = 0; round < 2; ++round) {
        const int fd = openRaw(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "#BM?MDM*", 8), 8);
        EXPECT_EQ(readUntil(fd, hasFrameEnd), "#BM MDM=1*\r\n") << round;
        close(fd);
    }
    ASSERT_EQ(kill(sim.pid, SIGINT), 0);
    EXPECT_EQ(sim.wait(), 0);
}

TEST(PseudoTerminalServer, UnpluggingEndsTheServer) {
    Simulator sim({"--unplug-after=0", "--verbose"});
    EXPECT_EQ(sim.firstLine().rfind("/dev/", 0), 0u);
    EXPECT_EQ(sim.wait(), 0);
    EXPECT_EQ(sim.allErrors(), "unplugged\n");
}

// The server keeps the test logs: the commands as received, and the blocks as sent, which
// are all on the line before the answer that stops the stream.
TEST(PseudoTerminalServer, KeepsTheTestLogs) {
    kestrova::test::TempDir dir;
    const std::string commands = dir.file("commands.txt"), blocks = dir.file("blocks.txt");
    Simulator sim(
        {"--period=40", "--garbage", "--command-log=" + commands, "--block-log=" + blocks});
    const std::string path = sim.firstLine();
    const int fd = openRaw(path);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(write(fd, "#BMSMBSv*", 9), 9);
    std::string received =
        readUntil(fd, [](const std::string& t) { return t.find("MES=") != std::string::npos; });
    ASSERT_EQ(write(fd, "#BM?MES*", 8), 8);
    received += readUntil(fd, [&received](const std::string& t) {
        return (received + t).find("#BM MES=") != std::string::npos;
    });
    close(fd);
    ASSERT_EQ(kill(sim.pid, SIGTERM), 0);
    EXPECT_EQ(sim.wait(), 0);

    EXPECT_EQ(kestrova::test::readFile(commands), "#BMSMBSv*\n#BM?MES*\n");
    // Each block as composed, in the order received, with the line noise between them left
    // out; together they are everything before the answer.
    const std::string log = kestrova::test::readFile(blocks);
    const std::size_t answer = received.find("#BM MES=");
    ASSERT_NE(answer, std::string::npos) << received;
    std::size_t logged = 0, at = 0;
    for (std::size_t from = 0, end; (end = log.find("*\r\n", from)) != std::string::npos;
         from = end + 3, ++logged) {
        const std::string block = log.substr(from, end + 3 - from);
        ASSERT_EQ(block.rfind("MES=", 0), 0u) << block;
        const std::size_t found = received.find(block, at);
        ASSERT_LT(found, answer) << block;
        at = found + block.size();
    }
    EXPECT_GE(logged, 1u);
    EXPECT_EQ(received.find("*\r\n", at), received.find("*\r\n", answer));
}

// Options that parse but describe nothing an instrument would be, and logs that cannot be
// written, are refused before a device is offered: status 2 and a message naming each.
TEST(PseudoTerminalServer, RefusesWhatNoInstrumentWouldBeBeforeServing) {
    kestrova::test::TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{"--command-log=" + dir.file("missing/commands.log")},
         {"--command-log=" + dir.file("missing/commands.log") +
          ": cannot be written: No such file or directory"}},
        {{"--block-log=" + dir.path().string()},
         {"--block-log=" + dir.path().string() + ": cannot be written: Is a directory"}},
        {{"--probe=EZ"}, {"--probe=EZ: expects a probe model such as EZ-4K-72"}},
        {{"--probe=EZ-5K-72"}, {"--probe=EZ-5K-72: expects a probe model"}},
        {{"--unit=<script>"}, {"--unit=<script>: expects a unit such as V/m"}},
        {{"--unit=V/m;extra"}, {"--unit=V/m;extra: expects a unit"}},
        {{"--firmware-date=garbage"}, {"--firmware-date=garbage: expects a date dd/MM/yy"}},
        {{"--firmware-date=30/02/20", "--calibration=1/2/2019"},
         {"--firmware-date=30/02/20: expects a date", "--calibration=1/2/2019: expects a date"}},
        {{"--field-min=9"}, {"--field-min=9 above --field-max=8:"}},
        {{"--field-min=5", "--field-max=2.5"}, {"--field-min=5 above --field-max=2.5:"}},
        // Every refusal at once, and a log is not made for a start that is refused.
        {{"--probe=EZ", "--command-log=" + dir.file("commands.log")}, {"--probe=EZ:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        Simulator refused(c.arguments);
        const std::string errors = refused.allErrors();
        ASSERT_EQ(refused.allOutput(), "") << "a device was offered";
        EXPECT_EQ(refused.wait(), 2);
        for (const std::string& message : c.messages)
            EXPECT_NE(errors.find("q470-sim: " + message), std::string::npos) << errors;
        EXPECT_NE(errors.find("Try 'q470-sim --help'."), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("commands.log")));

    // What an instrument may well be is served, and its log is made at the start.
    const std::string log = dir.file("served.log");
    Simulator served({"--probe=EZ-1K-77", "--unit=kV/m", "--firmware-date=29/02/20",
                      "--field-min=2", "--field-max=2", "--command-log=" + log});
    EXPECT_EQ(served.firstLine().rfind("/dev/pts/", 0), 0u) << served.allErrors();
    EXPECT_TRUE(std::filesystem::is_regular_file(log));
}

TEST(PseudoTerminalServer, HelpAndWrongOptions) {
    Simulator help({"--help"});
    const std::string text = help.allOutput();
    EXPECT_EQ(help.wait(), 0);
    EXPECT_EQ(text.rfind("Usage: q470-sim", 0), 0u);
    for (const char* option : {"--probe=MODEL", "--period=MS", "--route=", "--unit=", "--firmware=",
                               "--split-frames", "--unplug-after=SECONDS"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    Simulator wrong({"--period=fast", "--colour"});
    EXPECT_EQ(wrong.wait(), 2);
    const std::string errors = wrong.allErrors();
    EXPECT_NE(errors.find("q470-sim: --period=fast: expects a whole number"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("q470-sim: --colour: unknown option"), std::string::npos) << errors;
    EXPECT_EQ(wrong.allOutput(), ""); // no device offered
}
