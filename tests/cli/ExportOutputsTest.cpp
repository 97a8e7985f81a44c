// The files of a run with several outputs: they are put in place together once all are
// complete, two outputs that are one file are refused before anything is written, and
// every message says truly which files were written and which were left as they were.

#include "ExportCommand.h"
#include "ExporterProcess.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;

namespace {

const std::string oldContents = "last week's file\n";

// Every output at once, and the files they make from a log of four bands.
const std::string everyOutput =
    "--gpx g.gpx --kml m.kml --kmz m.kmz --geojson p.geojson --csv p.csv --report r.html";
const std::vector<std::string> everyFile = {"g_WIDEBAND.gpx", "g_UMTS 2140.gpx", "g_GSM 1840.gpx",
                                            "g_GSM 940.gpx",  "m.kml",           "m.kmz",
                                            "p.geojson",      "p.csv",           "r.html"};

std::string movingLog(int records = 6) {
    std::string log = probeAnswer;
    for (int i = 0; i < records; ++i)
        log += blockLine(rmcAt("45" + std::to_string(10 + i % 50) + ".0000",
                               "009" + std::to_string(10 + i / 50) + ".0000"));
    return log;
}

// Every file and link under the folder with its bytes (a link by its target), the
// program's own standard output and error left out.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (name.rfind(".std", 0) == 0)
            continue;
        if (entry.is_symlink())
            found[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            found[name] = readFile(entry.path().string());
        else
            found[name] = "(folder)";
    }
    return found;
}

// The names a message line "kestrova-export: <label>a, b" lists; none when it is missing.
std::vector<std::string> namedAfter(const std::string& err, const std::string& label) {
    const std::size_t at = err.find("kestrova-export: " + label);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + 17 + label.size();
    const std::string list = err.substr(from, err.find('\n', from) - from);
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(", ", start), list.size());
        std::string name = list.substr(start, comma - start);
        if (name.rfind("./", 0) == 0)
            name.erase(0, 2);
        names.push_back(name);
        start = comma + 2;
    }
    return names;
}

const std::string writtenLabel = "written in full: ";
const std::string keptLabel = "not written, a previous file of the same name left as it was: ";

// What runs the program as the user nobody when the tests run as root (for whom file
// permissions do not hold); nothing otherwise.
std::string asAnotherUser() {
    return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
}

bool canRunAsAnotherUser() {
    return ::geteuid() != 0 || std::system((asAnotherUser() + " true 2>/dev/null").c_str()) == 0;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

} // namespace

TEST(ExportOutputs, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> setup;
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one file under two spellings", {}, "--csv x --geojson ./x", "the outputs x and ./x"},
        {"one file through the folder above",
         [](const TempDir& d) { fs::create_directory(d.file("sub")); }, "--csv x --report sub/../x",
         "the outputs x and sub/../x"},
        {"a map named as a GPX band file",
         {},
         "--gpx a.gpx --kml a_WIDEBAND.gpx",
         "the outputs ./a_WIDEBAND.gpx and a_WIDEBAND.gpx"},
        {"a CSV named as a band file in another folder",
         [](const TempDir& d) { fs::create_directory(d.file("out")); },
         "--gpx out/a.gpx --csv './out/a_GSM 940.gpx'",
         "the outputs out/a_GSM 940.gpx and ./out/a_GSM 940.gpx"},
        {"the input named as an output", {}, "--kml m.kml --report ./log.txt", "is the input"},
        {"the input named as the zipped map", {}, "--kmz log.txt", "is the input"},
        {"the map and the zipped map under one name",
         {},
         "--kml m.kml --kmz ./m.kml",
         "the outputs m.kml and ./m.kml"},
        {"a zipped map named as a GPX band file",
         {},
         "--gpx a.gpx --kmz a_WIDEBAND.gpx",
         "the outputs ./a_WIDEBAND.gpx and a_WIDEBAND.gpx"},
        {"a link to the zipped map",
         [](const TempDir& d) {
             writeFile(d.file("m.kmz"), oldContents);
             fs::create_symlink("m.kmz", d.file("link.csv"));
         },
         "--kmz m.kmz --csv link.csv", "the outputs m.kmz and link.csv"},
        {"a link to another output, made by neither yet",
         [](const TempDir& d) { fs::create_symlink("m.kml", d.file("link.csv")); },
         "--kml m.kml --csv link.csv", "the outputs m.kml and link.csv"},
        {"a link to another output that exists",
         [](const TempDir& d) {
             writeFile(d.file("m.kml"), oldContents);
             fs::create_symlink("m.kml", d.file("link.geojson"));
         },
         "--geojson link.geojson --kml m.kml", "the outputs link.geojson and m.kml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile(dir.file("log.txt"), movingLog());
        if (c.setup)
            c.setup(dir);
        const auto before = contentsOf(dir.path());
        const Outcome r = runExporter(dir, "log.txt " + c.arguments);
        EXPECT_EQ(r.status, exitUsage) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(contentsOf(dir.path()), before);
    }
}

TEST(ExportOutputs, GpxOutputThatNamesAFolderIsAUsageError) {
    for (const char* output : {".", "..", "sub/", "sub", "sub/.", "./sub/.."}) {
        SCOPED_TRACE(output);
        TempDir dir;
        fs::create_directories(dir.file("work/sub"));
        writeFile(dir.file("work/log.txt"), movingLog());
        const auto before = contentsOf(dir.path());
        const Outcome r =
            runExporter(dir, "log.txt --gpx '" + std::string(output) + "'", "cd work");
        EXPECT_EQ(r.status, exitUsage) << r.err;
        EXPECT_EQ(contentsOf(dir.path()), before) << "no band file, hidden or not";
    }
}

// The program writes its report into a named pipe that nobody reads, so it waits there
// with every other output complete and held under its temporary name: the signal arrives
// at that point, whatever the machine's speed.
TEST(ExportOutputs, ASignalBeforeTheFilesArePutInPlaceLeavesEveryOldFile) {
    for (const auto& [signalNumber, status, word] :
         {std::tuple{SIGINT, int(exitInterrupted), "interrupted"},
          std::tuple{SIGTERM, int(exitTerminated), "terminated"},
          std::tuple{SIGHUP, int(exitHungUp), "hung up"},
          std::tuple{SIGQUIT, int(exitQuit), "quit"}}) {
        SCOPED_TRACE(word);
        TempDir dir;
        const std::vector<std::string> held = {
            "g_WIDEBAND.gpx", "g_UMTS 2140.gpx", "g_GSM 1840.gpx", "g_GSM 940.gpx",
            "m.kml",          "m.kmz",           "p.geojson",      "p.csv"};
        for (const std::string& f : held)
            writeFile(dir.file(f), oldContents);
        ASSERT_EQ(::mkfifo(dir.file("r.html").c_str(), 0600), 0);
        writeFile(dir.file("log.txt"), movingLog(400));
        const auto before = contentsOf(dir.path());

        const std::string errPath = dir.file(".stderr");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            if (::chdir(dir.path().c_str()) != 0)
                ::_exit(99);
            // A signal the tests were started to ignore (under nohup) would stay ignored.
            for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                ::signal(s, SIG_DFL);
            ::execl(KESTROVA_EXPORT_EXE, KESTROVA_EXPORT_EXE, "log.txt", "--gpx", "g.gpx", "--kml",
                    "m.kml", "--kmz", "m.kmz", "--geojson", "p.geojson", "--csv", "p.csv",
                    "--report", "r.html", nullptr);
            ::_exit(98);
        }
        // A failed check must not leave the program waiting at the pipe for good.
        struct Reaper {
            pid_t child;
            ~Reaper() {
                if (child > 0 && ::kill(child, SIGKILL) == 0)
                    ::waitpid(child, nullptr, 0);
            }
        } reaper{child};
        // Complete: a temporary file for each of the others, none of them still open.
        const auto complete = [&] {
            const auto parts = temporaryFiles(dir.path());
            if (parts.size() != held.size())
                return false;
            std::error_code ec;
            const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
            for (const auto& fd : fs::directory_iterator(fds, ec))
                if (fs::read_symlink(fd.path(), ec).extension() == ".part")
                    return false;
            return !ec;
        };
        // Only a broken program keeps the test waiting this long.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!complete() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(complete());

        ::kill(child, signalNumber);
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        reaper.child = 0;
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), status);
        const std::string err = readFile(errPath);
        EXPECT_NE(err.find(std::string("kestrova-export: ") + word +
                           "; unfinished output files removed\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(namedAfter(err, writtenLabel), std::vector<std::string>{}) << err;
        std::vector<std::string> all = held;
        all.push_back("r.html");
        EXPECT_EQ(namedAfter(err, keptLabel), all) << err;
        EXPECT_EQ(contentsOf(dir.path()), before);
        EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
    }
}

// A signal that waits when the files are to be put in place stops the renaming before the
// first. Run here, with SIGTERM held back and sent before the run, so that it is waiting at
// that point whatever the machine's speed; with no handler to end the program, the run
// names every file as interrupted.
TEST(ExportOutputs, ASignalWaitingWhenTheFilesArePutInPlaceStopsTheRenaming) {
    TempDir dir;
    for (const std::string& f : everyFile)
        writeFile(dir.file(f), oldContents);
    writeFile(dir.file("log.txt"), movingLog());
    const auto before = contentsOf(dir.path());
    std::string error;
    const std::optional<ExportOptions> options = parseExportArguments(
        {dir.file("log.txt"), "--gpx", dir.file("g.gpx"), "--kml", dir.file("m.kml"), "--kmz",
         dir.file("m.kmz"), "--geojson", dir.file("p.geojson"), "--csv", dir.file("p.csv"),
         "--report", dir.file("r.html")},
        error);
    ASSERT_TRUE(options) << error;

    sigset_t term, saved;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &saved), 0);
    ::raise(SIGTERM);
    std::ostringstream out, err;
    const int status = runExport(*options, out, err, false);
    const timespec now{0, 0};
    EXPECT_EQ(::sigtimedwait(&term, nullptr, &now), SIGTERM) << "the signal still waits";
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    EXPECT_EQ(status, exitOutputUnwritable) << err.str();
    EXPECT_NE(err.str().find("cannot write 9 of 9 files:\n" + dir.file("g_WIDEBAND.gpx") +
                             ": Interrupted system call\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(namedAfter(err.str(), writtenLabel), std::vector<std::string>{}) << err.str();
    EXPECT_EQ(namedAfter(err.str(), keptLabel).size(), everyFile.size()) << err.str();
    EXPECT_EQ(contentsOf(dir.path()), before);
}

// However many outputs fail, the message names each file once, as written in full or as
// left as it was, and says it truly.
TEST(ExportOutputs, ASizeLimitNamesTheFilesWrittenAndThoseLeftAsTheyWere) {
    TempDir dir;
    for (const std::string& f : everyFile)
        writeFile(dir.file(f), oldContents);
    writeFile(dir.file("log.txt"), movingLog());
    // The map and the report are longer than 6 KiB, the other files shorter than 3 KiB (the
    // shell counts blocks of 512 or 1024 bytes). The zipped map is short, but the whole map
    // is put together in a scratch file first, and the limit stops that.
    const Outcome r = runExporter(dir, "log.txt " + everyOutput, "ulimit -f 6");
    EXPECT_EQ(r.status, exitOutputUnwritable) << r.err;
    EXPECT_NE(r.err.find("cannot write 3 of 9 files:\nm.kml: File too large\n"
                         "m.kmz: File too large\nr.html: File too large\n"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> written = namedAfter(r.err, writtenLabel),
                                   kept = namedAfter(r.err, keptLabel);
    EXPECT_EQ(kept, (std::vector<std::string>{"m.kml", "m.kmz", "r.html"})) << r.err;
    EXPECT_EQ(written.size() + kept.size(), everyFile.size()) << r.err;
    for (const std::string& f : written)
        EXPECT_NE(readFile(dir.file(f)), oldContents) << f << " is said to be written";
    for (const std::string& f : kept)
        EXPECT_EQ(readFile(dir.file(f)), oldContents) << f << " is said to be left as it was";
    EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
}

TEST(ExportOutputs, ATemporaryFileOfAnEndedRunIsRemovedByTheNextOnTheSameOutput) {
    TempDir dir;
    writeFile(dir.file("log.txt"), movingLog());
    // A process that has ended: its number is free.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended), alive = std::to_string(::getpid());
    const std::map<std::string, bool> leftovers = {
        {".m.kml." + dead + ".part", false},    {".m.kml." + dead + "-3.part", false},
        {".m.kml." + alive + ".part", true},    // a run still going
        {".other.kml." + dead + ".part", true}, // another output's
        {".m.kml.x" + dead + ".part", true},    // not one of ours
    };
    for (const auto& [name, stays] : leftovers)
        writeFile(dir.file(name), "half a map");
    const Outcome r = runExporter(dir, "log.txt --kml m.kml");
    ASSERT_EQ(r.status, exitOk) << r.err;
    for (const auto& [name, stays] : leftovers)
        EXPECT_EQ(fs::exists(dir.file(name)), stays) << name;
}

// Root gives a replaced file its owner back; a link is written through, never replaced.
TEST(ExportOutputs, ALinkedFileKeepsItsOwnerAndMode) {
    TempDir dir;
    writeFile(dir.file("log.txt"), movingLog());
    fs::create_directory(dir.file("maps"));
    const std::string target = dir.file("maps/real.csv");
    writeFile(target, oldContents);
    ::chmod(target.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    const struct stat before = statOf(target);
    fs::create_symlink("maps/real.csv", dir.file("out.csv"));

    const Outcome r = runExporter(dir, "log.txt --csv out.csv");
    ASSERT_EQ(r.status, exitOk) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("out.csv")));
    EXPECT_NE(readFile(target), oldContents);
    const struct stat after = statOf(target);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
}

TEST(ExportOutputs, AFileOfAnotherUserInASharedStickyFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    writeFile(dir.file("log.txt"), movingLog());
    fs::create_directory(dir.file("shared"));
    ::chmod(dir.file("shared").c_str(), 01777);
    const std::string theirs = dir.file("shared/theirs.csv");
    writeFile(theirs, oldContents);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    fs::create_symlink("shared/theirs.csv", dir.file("out.csv"));
    writeFile(dir.file("m.kml"), oldContents);

    const Outcome r = runExporter(dir, "log.txt --kml m.kml --csv out.csv");
    EXPECT_EQ(r.status, exitOutputUnwritable) << r.err;
    EXPECT_NE(r.err.find("cannot write out.csv: it belongs to another user, in a shared folder "
                         "where only its owner may replace it; nothing was written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(theirs), oldContents);
    EXPECT_EQ(readFile(dir.file("m.kml")), oldContents);
    EXPECT_EQ(statOf(theirs).st_uid, 65534u);
}

// Where the program may not make a new file (a folder it cannot write, a file of another
// user), a file it may write is written over in place, keeping its owner and mode, and a
// warning says so. As root the program runs as another user, for whom permissions hold.
TEST(ExportOutputs, AFileThatCannotBeReplacedWholeIsWrittenInPlace) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "cannot run the program as another user here";
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        bool ownedByTheRunner;
        mode_t mode;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a writable file in a folder that takes no new file", true, 0640,
         "its folder takes no new file"},
        {"a file of another user that anybody may write", false, 0666,
         "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && !c.ownedByTheRunner)
            continue; // needs root to give a file to another user
        TempDir dir;
        writeFile(dir.file("log.txt"), movingLog());
        fs::create_directory(dir.file("out"));
        const std::string file = dir.file("out/p.csv");
        writeFile(file, oldContents);
        ::chmod(file.c_str(), c.mode);
        if (root && c.ownedByTheRunner) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        // Readable and passable for the other user, writable by nobody but root.
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(dir.file("out").c_str(), 0555);
        ::chmod(dir.file("log.txt").c_str(), 0644);
        const struct stat before = statOf(file);

        const Outcome run = runExporter(dir, "log.txt --csv out/p.csv", "", asAnotherUser());
        ::chmod(dir.file("out").c_str(), 0755);
        EXPECT_EQ(run.status, exitOk) << run.err;
        EXPECT_NE(run.err.find("warning: out/p.csv is written over in place (" +
                               std::string(c.reason) + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(readFile(file), oldContents);
        const struct stat after = statOf(file);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
    }
}
