// The monitoring window killed with SIGKILL in the middle of acquisition, again and again
// at random moments (crash_victim, see AcquisitionVictim.cpp). After every kill:
//  - the session log holds every block that had been displayed, in order, each as a
//    complete line, and nothing but the blocks the instrument sent; at most one trailing
//    line was logged and not yet displayed, and at most one incomplete piece ends the file;
//  - the settings file and the probe's limits file, rewritten all the while, are whole:
//    the program's readers find the marker and one of the records written, and as text
//    they hold every key once, on complete lines.
// A few victims run at once, each in its own HOME with its own simulated instrument,
// because each spends three seconds in the memory erase that Start makes before the
// first block. Later victims in the same HOME start on what the earlier kills left.

#include "FileBytes.h"
#include "ProbeIdentification.h"
#include "SettingsFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int rounds = 20;
constexpr int atOnce = 7;
// Only against a hang (a victim that has stopped saying anything before its blocks were
// shown); not a measure of speed: a slow victim that keeps reporting is waited for.
constexpr auto giveUpAfter = std::chrono::seconds(100);

const char* const probeModel = "EZ-4K-72"; // the simulator's default probe

struct Plan {
    int round = 0;
    int periodMs = 0; // the simulator's block period
    int blocksBeforeKill = 0;
    // Kill at a random moment after that many displayed blocks, or aimed at the next
    // rewrite of the settings files.
    bool atWrite = false;
    int delayMs = 0; // after the last block, or after the rewrite began
};

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos;
         from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// What the session log stores of a block: every CR LF turned into ';'.
std::string loggedForm(std::string block) {
    for (std::size_t at; (at = block.find("\r\n")) != std::string::npos;)
        block.replace(at, 2, ";");
    return block;
}

// QSettings holds a lock file (its content names the process) for the length of a write;
// one that stays shows that the kill came in the middle of a write. By path, the content.
std::map<std::string, std::string> lockFiles(const std::string& folder) {
    std::map<std::string, std::string> locks;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".lock")
            locks[entry.path().string()] = readFile(entry.path().string());
    return locks;
}

std::string dataFolderIn(const fs::path& home) {
    return (home / "Documents" / "Tavrinlab" / "Kestrova").string();
}

// One program run, started at construction, killed on demand.
class Victim {
public:
    Victim(const Plan& plan, const fs::path& home) : plan(plan), home(home) {
        blockLog = (home / ("blocks" + std::to_string(plan.round) + ".txt")).string();
        errors = (home / ("stderr" + std::to_string(plan.round) + ".txt")).string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("KESTROVA_SIM_", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
                entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("LC_ALL=", 0) == 0 ||
                entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("HOME=" + home.string());
        env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        env.push_back("LC_ALL=C.UTF-8");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("KESTROVA_SIM_PERIOD=" + std::to_string(plan.periodMs));
        env.push_back("KESTROVA_SIM_ERASE_TIME=0");
        env.push_back("KESTROVA_SIM_BLOCK_LOG=" + blockLog);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {KESTROVA_CRASH_VICTIM, KESTROVA_SIM_D2XX, nullptr};
        const std::string workDir = home.string();

        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        pid = fork();
        if (pid == 0) {
            // Dies with the test, whatever happens to it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (err < 0 || dup2(ends[1], STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
                chdir(workDir.c_str()) != 0)
                _exit(127);
            execve(argv[0], const_cast<char**>(argv), envp.data());
            _exit(127);
        }
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            throw std::runtime_error("fork");
        }
        out = ends[0];
        lastHeard = Clock::now();
        locksBefore = lockFiles(dataFolderIn(home));
    }
    ~Victim() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }
    Victim(const Victim&) = delete;
    Victim& operator=(const Victim&) = delete;

    // Takes what the victim has written; false at end of file (it has died).
    bool read() {
        char chunk[4096];
        const ssize_t n = ::read(out, chunk, sizeof chunk);
        if (n <= 0)
            return n < 0 && errno == EINTR;
        lastHeard = Clock::now();
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            take(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        return true;
    }

    void killNow() {
        if (!killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }

    // After end of file: how it ended.
    int reap() {
        int status = 0;
        waitpid(pid, &status, 0);
        reaped = true;
        return status;
    }

    Plan plan;
    fs::path home;
    std::string blockLog, errors;
    pid_t pid = -1;
    int out = -1;
    bool killed = false, reaped = false;
    Clock::time_point lastHeard, killAt = Clock::time_point::max();

    std::map<std::string, std::string> locksBefore; // left by earlier kills
    std::string folder, logFile;
    std::vector<std::string> shown; // blocks reported as displayed, in order
    std::vector<std::string> boxes;
    long writes = 0;          // rewrites of both settings files begun
    long writesAtTarget = -1; // when the blocks before the kill had been displayed

private:
    void take(const std::string& line) {
        const auto after = [&](const char* tag) { return line.substr(std::strlen(tag)); };
        if (line.rfind("BLOCK ", 0) == 0)
            shown.push_back(after("BLOCK "));
        else if (line.rfind("FOLDER ", 0) == 0)
            folder = after("FOLDER ");
        else if (line.rfind("LOG ", 0) == 0)
            logFile = after("LOG ");
        else if (line == "WRITE")
            ++writes;
        else if (line.rfind("BOX ", 0) == 0)
            boxes.push_back(after("BOX "));
    }

    std::string pending;
};

// The session log after a kill, against what was displayed and what the instrument sent.
void checkSessionLog(const Victim& v) {
    SCOPED_TRACE("session log " + v.logFile);
    ASSERT_FALSE(v.logFile.empty());
    const std::string log = readFile(v.logFile);
    // The blocks follow the answer to the erase's second step.
    const std::string lastAnswer = "#BM ERM=OK*\r\n";
    const std::size_t from = log.find(lastAnswer);
    ASSERT_NE(from, std::string::npos) << "no answer to the erase in the log:\n" << log;
    std::vector<std::string> lines = split(log.substr(from + lastAnswer.size()), "\r\n");
    const std::string tail = lines.back(); // after the last line end: an unfinished write
    lines.pop_back();

    // Every displayed block, in order, as one complete line of its own.
    std::size_t line = 0;
    for (std::size_t i = 0; i < v.shown.size(); ++i) {
        while (line < lines.size() && lines[line] != v.shown[i])
            ++line;
        ASSERT_LT(line, lines.size())
            << "displayed block " << i + 1 << " of " << v.shown.size()
            << " is not a line of the log: " << v.shown[i] << "\n--- log:\n"
            << log;
        ++line;
    }
    // Logged and not yet displayed: only the block the kill caught between the log and
    // the screen.
    EXPECT_LE(lines.size() - line, 1u) << "logged but never displayed:\n" << log;
    EXPECT_GE(lines.size(), v.shown.size());

    // Nothing but what the instrument sent, in its order, each block once.
    std::string sent;
    for (const std::string& block : split(readFile(v.blockLog), "*\r\n"))
        if (!block.empty())
            sent += loggedForm(block + "*\r\n");
    std::string logged;
    for (const std::string& l : lines)
        logged += l;
    logged += tail;
    EXPECT_EQ(sent.compare(0, logged.size(), logged), 0)
        << "the log's blocks are not the blocks sent\n--- log:\n"
        << logged << "\n--- sent:\n"
        << sent;
    if (!tail.empty()) {
        EXPECT_TRUE(std::find(v.shown.begin(), v.shown.end(), tail) == v.shown.end());
    }
}

// An INI file as text: the one section QSettings writes, each key once, complete lines.
void checkIniText(const std::string& path, const std::set<std::string>& keys) {
    SCOPED_TRACE(path);
    const std::string text = readFile(path);
    ASSERT_FALSE(text.empty()) << "empty file";
    ASSERT_EQ(text.back(), '\n') << "no line end after the last line:\n" << text;
    std::vector<std::string> lines = split(text.substr(0, text.size() - 1), "\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[General]") << text;
    std::map<std::string, int> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t eq = lines[i].find('=');
        ASSERT_NE(eq, std::string::npos) << "line " << i + 1 << ": " << lines[i];
        const std::string key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
        EXPECT_TRUE(keys.count(key)) << "unexpected key " << key << "\n" << text;
        EXPECT_FALSE(value.empty()) << key;
        // Floats are written as "@Variant(...)", their bytes escaped: a cut shows here.
        if (value.rfind("@Variant(", 0) == 0) {
            EXPECT_EQ(value.back(), ')') << key << "=" << value;
        }
        ++seen[key];
    }
    for (const std::string& key : keys)
        EXPECT_EQ(seen[key], 1) << key << " in\n" << text;
}

// Read through a copy under a fresh name: QSettings keeps files it has read in a cache.
std::string freshCopy(const std::string& path, const fs::path& to) {
    std::error_code ignored;
    fs::copy_file(path, to, fs::copy_options::overwrite_existing, ignored);
    return to.string();
}

void checkSettingsFiles(const Victim& v, const fs::path& scratch) {
    ASSERT_FALSE(v.folder.empty());
    const std::string round = std::to_string(v.plan.round);

    const std::string settings = v.folder + "/KestrovaInit.ini";
    checkIniText(settings, {"SampleDistance", "userDefineSD", "whichDistance", "CheckCode"});
    const SampleDistanceSetting s =
        readSettingsFile(QString::fromStdString(freshCopy(settings, scratch / ("s" + round))));
    EXPECT_EQ(s.checkCode, settingsMarker);
    // One of the two records the victim writes in turn (the first is the default), never a
    // mixture.
    const bool first =
        s.sampleDistance == 5.0f && s.userDefinedDistance == 7.5f && s.distanceChoice == 0;
    const bool second =
        s.sampleDistance == 10.0f && s.userDefinedDistance == 12.5f && s.distanceChoice == 1;
    EXPECT_TRUE(first || second) << s.sampleDistance << " " << s.userDefinedDistance << " "
                                 << s.distanceChoice;

    const std::string limits = v.folder + "/" + probeModel + "_limits.dat";
    checkIniText(limits,
                 {"ProbeIndexType", "BandNumber", "WbLimit", "E2Limit", "E3Limit", "E4Limit",
                  "WbLimitU", "E2LimitU", "E3LimitU", "E4LimitU", "IsAlarmEnabled", "CheckCode"});
    const AlarmLimits l =
        readLimitsFile(QString::fromStdString(freshCopy(limits, scratch / ("l" + round))));
    const AlarmLimits d = defaultLimits(matchProbe(probeModel).index, 4, "V/m");
    EXPECT_EQ(l.checkCode, settingsMarker);
    EXPECT_EQ(l.storedProbeIndex, d.storedProbeIndex);
    EXPECT_EQ(l.bandNumber, d.bandNumber);
    EXPECT_EQ(l.wbLimit, d.wbLimit);
    EXPECT_EQ(l.e2Limit, d.e2Limit);
    EXPECT_EQ(l.e3Limit, d.e3Limit);
    EXPECT_EQ(l.e4Limit, d.e4Limit);
    for (const QString& unit : {l.wbUnit, l.e2Unit, l.e3Unit, l.e4Unit})
        EXPECT_EQ(unit.toStdString(), "V/m");
}

unsigned seedToUse() {
    if (const char* s = std::getenv("KESTROVA_CRASH_SEED"))
        return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

} // namespace

TEST(CrashSafety, KillDuringAcquisitionLosesNoDisplayedBlockAndNoSettings) {
    const unsigned seed = seedToUse();
    std::cout << "seed " << seed << " (KESTROVA_CRASH_SEED=" << seed << " repeats it)\n";
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<Plan> plans;
    for (int r = 1; r <= rounds; ++r) {
        Plan p;
        p.round = r;
        p.periodMs = between(20, 50);
        p.blocksBeforeKill = between(5, 25);
        p.atWrite = between(0, 1) == 1;
        p.delayMs = p.atWrite ? between(0, 3) : between(0, p.periodMs + 50);
        plans.push_back(p);
    }

    TempDir root;
    const fs::path scratch = root.path() / "scratch";
    fs::create_directories(scratch);
    std::vector<std::unique_ptr<Victim>> running(atOnce);
    std::size_t next = 0;
    int done = 0, killedInWrite = 0, emptyLocks = 0;

    while (done < rounds) {
        for (std::size_t slot = 0; slot < running.size(); ++slot) {
            if (!running[slot] && next < plans.size()) {
                // Each slot keeps its home: later rounds start on the files earlier kills
                // left behind.
                const fs::path home = root.path() / ("home" + std::to_string(slot));
                fs::create_directories(home);
                running[slot] = std::make_unique<Victim>(plans[next++], home);
            }
        }
        // Woken by what the victims write or by their end; else at the next planned kill,
        // or when one has been silent too long.
        std::vector<pollfd> fds;
        std::vector<std::size_t> slotOf;
        auto wake = Clock::now() + giveUpAfter;
        for (std::size_t slot = 0; slot < running.size(); ++slot) {
            if (!running[slot])
                continue;
            fds.push_back({running[slot]->out, POLLIN, 0});
            slotOf.push_back(slot);
            if (!running[slot]->killed)
                wake =
                    std::min({wake, running[slot]->killAt, running[slot]->lastHeard + giveUpAfter});
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
        poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));

        for (std::size_t i = 0; i < fds.size(); ++i) {
            std::unique_ptr<Victim>& v = running[slotOf[i]];
            bool alive = true;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                alive = v->read();
            const Plan& p = v->plan;
            if (v->writesAtTarget < 0 && static_cast<int>(v->shown.size()) >= p.blocksBeforeKill)
                v->writesAtTarget = v->writes;
            if (v->killAt == Clock::time_point::max() && v->writesAtTarget >= 0 &&
                (!p.atWrite || v->writes > v->writesAtTarget))
                v->killAt = Clock::now() + std::chrono::milliseconds(p.delayMs);
            if (Clock::now() >= v->killAt)
                v->killNow();
            if (!v->killed && Clock::now() - v->lastHeard >= giveUpAfter) {
                ADD_FAILURE() << "round " << p.round << ": silent for " << giveUpAfter.count()
                              << " s with only " << v->shown.size() << " of " << p.blocksBeforeKill
                              << " blocks shown; boxes: " << v->boxes.size()
                              << "\n--- its standard error:\n"
                              << readFile(v->errors);
                v->killNow();
            }
            if (alive)
                continue;

            // The victim has gone: look at what it left.
            const int status = v->reap();
            SCOPED_TRACE("round " + std::to_string(p.round) + ", block period " +
                         std::to_string(p.periodMs) + " ms");
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "ended by itself, status " << status << "\n--- its standard error:\n"
                << readFile(v->errors);
            for (const std::string& box : v->boxes)
                ADD_FAILURE() << "message box: " << box;
            int locks = 0;
            for (const auto& [path, content] : lockFiles(v->folder)) {
                const auto before = v->locksBefore.find(path);
                if (before != v->locksBefore.end() && before->second == content) {
                    // Once this run had finished a rewrite of both files, a lock an
                    // earlier kill left behind must have been taken over.
                    EXPECT_LT(v->writes, 2) << "a stale lock file stayed: " << path;
                    continue;
                }
                ++locks;
                if (content.empty()) {
                    // Killed between creating the lock file and writing its owner into
                    // it: the next write of that file would wait 30 s for it (see
                    // AnEmptyLockFileDoesNotHoldUpTheNextWrite). Not this test's concern.
                    ++emptyLocks;
                    fs::remove(path);
                }
            }
            killedInWrite += locks > 0;
            std::cout << "round " << p.round << ": period " << p.periodMs << " ms, killed "
                      << p.delayMs << " ms after "
                      << (p.atWrite ? "a rewrite began, " : "displayed block ")
                      << p.blocksBeforeKill << (p.atWrite ? " blocks on" : "") << "; "
                      << v->shown.size() << " blocks displayed, " << v->writes
                      << " rewrites begun, " << locks << " lock files left\n";
            checkSessionLog(*v);
            checkSettingsFiles(*v, scratch);
            std::error_code ignored;
            fs::remove(v->logFile, ignored);
            v.reset();
            ++done;
        }
    }
    std::cout << rounds << " kills, " << killedInWrite
              << " of them inside a settings write (lock file left), " << emptyLocks
              << " leaving an empty lock file\n";
    RecordProperty("killsInsideWrite", killedInWrite);
}

// The atomicity the kills rely on: QSettings writes a new file and renames it over the
// old one, so the file seen under the name is always one complete version. Replacing in
// place would keep the inode; a rename brings a new one.
TEST(CrashSafety, SettingsWritesReplaceTheFileRatherThanRewriteIt) {
    TempDir dir;
    const QString settings = QString::fromStdString(dir.file("KestrovaInit.ini"));
    const QString limits =
        QString::fromStdString(dir.file(std::string(probeModel) + "_limits.dat"));
    const auto inode = [](const QString& path) {
        struct stat st {};
        return stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };

    SampleDistanceSetting s = defaultSampleDistance();
    writeSettingsFile(settings, s);
    const ino_t before = inode(settings);
    ASSERT_NE(before, ino_t(0));
    s.distanceChoice = 2;
    writeSettingsFile(settings, s);
    EXPECT_NE(inode(settings), before);
    EXPECT_EQ(readSettingsFile(settings).distanceChoice, 2);

    AlarmLimits l = defaultLimits(4, 4, "V/m");
    writeLimitsFile(limits, l);
    const ino_t limitsBefore = inode(limits);
    ASSERT_NE(limitsBefore, ino_t(0));
    l.alarmEnabled = true;
    writeLimitsFile(limits, l);
    EXPECT_NE(inode(limits), limitsBefore);
    EXPECT_TRUE(readLimitsFile(limits).alarmEnabled);

    // No temporary file stays beside them after a write that completed.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"KestrovaInit.ini", std::string(probeModel) + "_limits.dat"}));
}

// A kill between QSettings creating its lock file and writing its owner into it leaves
// the lock file empty. Whose it is cannot be told, so QLockFile takes it for a live lock
// until it is 30 s old: the next write of that settings file (the Alarm entry, the limits
// dialog, the program's close) would hold up the window that long. The write runs in a
// child process, and the file's own time tells whether it waited: a write held up by the
// lock comes only once the lock is 30 s old.
TEST(CrashSafety, AnEmptyLockFileDoesNotHoldUpTheNextWrite) {
    TempDir dir;
    const std::string settings = dir.file("KestrovaInit.ini");
    const std::string limits = dir.file(std::string(probeModel) + "_limits.dat");
    writeSettingsFile(QString::fromStdString(settings), defaultSampleDistance());
    writeLimitsFile(QString::fromStdString(limits), defaultLimits(4, 4, "V/m"));

    const auto writtenBeforeTheLockIsStale =
        [](const std::string& file,
           const std::function<void()>& write) -> testing::AssertionResult {
        const std::string lockFile = file + ".lock";
        writeFile(lockFile, "");
        // Left by a run killed two seconds before.
        const fs::file_time_type leftAt = fs::last_write_time(lockFile) - std::chrono::seconds(2);
        fs::last_write_time(lockFile, leftAt);
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(120); // only against a hang: even a held-up write ends at 30 s
            write();
            _exit(0);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return testing::AssertionFailure() << "the write did not end, status " << status;
        const auto lockAge = fs::last_write_time(file) - leftAt;
        if (lockAge >= std::chrono::seconds(30))
            return testing::AssertionFailure()
                   << "written when the lock was "
                   << std::chrono::duration_cast<std::chrono::seconds>(lockAge).count()
                   << " s old: the write waited for it";
        if (fs::exists(lockFile))
            return testing::AssertionFailure() << "the lock file stayed";
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(writtenBeforeTheLockIsStale(settings, [&] {
        SampleDistanceSetting s = defaultSampleDistance();
        s.distanceChoice = 1;
        writeSettingsFile(QString::fromStdString(settings), s);
    })) << "the settings file";
    EXPECT_EQ(readSettingsFile(QString::fromStdString(freshCopy(settings, dir.path() / "s")))
                  .distanceChoice,
              1);
    EXPECT_TRUE(writtenBeforeTheLockIsStale(limits, [&] {
        AlarmLimits l = defaultLimits(4, 4, "V/m");
        l.alarmEnabled = true;
        writeLimitsFile(QString::fromStdString(limits), l);
    })) << "the limits file";
    EXPECT_TRUE(
        readLimitsFile(QString::fromStdString(freshCopy(limits, dir.path() / "l"))).alarmEnabled);
}
