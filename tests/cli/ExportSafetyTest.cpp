// What the exporter does to files the user already has, and to input that is not what it
// seems: every case runs the program as a process and checks its exit status, its message,
// that the input and any previous output are untouched, and that no temporary file stays.

#include "ExportCommand.h"
#include "ExporterProcess.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "StrictXml.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;
namespace fs = std::filesystem;

namespace {

// The macro is a string literal, so the compiler joins the two. The value ends in a slash, which
// lets a file name be appended directly.
const std::string examples = KESTROVA_SOURCE_DIR "/examples/";
const std::string previousMap = "<kml>the map of last week</kml>\n";

// A short moving track of four bands.
std::string movingLog(const std::string& probeLine = probeAnswer) {
    // The probe line comes first and the bands' blocks follow it. Callers may pass their own probe
    // line to put awkward bytes in the probe name while the track stays the same.
    std::string log = probeLine;
    // The latitude field runs from 4530.0000 to 4535.0000 over the six records while the longitude
    // stays put, which is what makes the track move.
    for (int i = 0; i < 6; ++i)
        log += blockLine(rmcAt("45" + std::to_string(30 + i) + ".0000", "00915.0000"));
    return log;
}

// The standard fixes the sequence of mt19937 for a given seed, so a size and seed give the same
// bytes on every run and a failure can be repeated. Each byte is the low eight bits of one
// generated number.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 next(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(next() & 0xFF);
    return bytes;
}

// GCC announces the sanitizer with a macro, Clang through __has_feature. The Clang test is nested
// because a compiler without __has_feature could not parse the call, even behind a defined() in
// the same condition.
bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// A small file system of its own, so that a disk can really fill up. Needs the right to
// mount (root, outside a container that withholds it).
class SmallDisk {
public:
    // A refused mount is recorded, not thrown. The folder then exists as an ordinary one on the
    // surrounding disk, so callers must ask mounted() before filling it.
    explicit SmallDisk(const std::string& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    // Unmounts only what this object mounted. MNT_DETACH takes the file system out of the tree at
    // once, even if something still has a file open there.
    ~SmallDisk() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

// Fills what room is left on the folder's disk.
void fillDisk(const std::string& folder) {
    // If the file cannot be opened, f is null and both loops and the close are skipped, so the
    // disk is left as it was.
    std::FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
    // Large blocks do most of the work quickly: at most 64 of them fit on the 256 KiB disk of
    // SmallDisk. The flush after each is needed because stdio would otherwise hold bytes in its
    // buffer and report success for data the disk has not taken.
    const std::string block(4096, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
           std::fflush(f) == 0) {
    }
    // The last block may have gone in part: leave nothing.
    while (f && std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    if (f)
        std::fclose(f);
}

// One row of the table below. Rows are filled by position and may stop early, leaving the
// remaining lists empty and the flags false, so a new field belongs at the end, with a usable
// default.
struct Case {
    const char* what;
    // Makes the files the case needs in the folder.
    std::function<void(const TempDir&)> setup;
    // This text goes through a shell: rows use redirections and even && to start the program a
    // second time. Names with spaces or special characters therefore need quotes inside the
    // string.
    std::string arguments;
    std::string before; // shell commands before the program, such as a ulimit
    // For a row that joins two runs with &&, this is the status of the second, or of the first if
    // that one fails.
    int status;
    std::vector<std::string> messages;   // each must appear in standard error
    std::vector<std::string> absent;     // files that must not exist afterwards
    std::vector<std::string> wellFormed; // outputs that must be strict XML 1.0
    // The small disk is mounted on the subfolder "disk" before setup runs. Where mounting is
    // refused, the row is passed over with a note.
    bool needsMount = false;
    bool notUnderSanitizers = false;
};

void writeLog(const TempDir& dir) {
    writeFile(dir.file("log.txt"), movingLog());
}

// The earlier map must exist before the run, so that it is among the files whose bytes are
// compared afterwards.
void writeLogAndMap(const TempDir& dir) {
    writeLog(dir);
    writeFile(dir.file("map.kml"), previousMap);
}

} // namespace

// Each row gets a fresh folder and goes through setup, a snapshot of the files there, the run, and
// then the checks. Since any change to a snapshot file is a failure, a row that expects an output
// to be written must not create a file of that name in its setup.
TEST(ExportSafety, NothingTheUserHasIsDestroyedAndBadInputNeverMisleads) {
    // The single quotes are for the shell, since the source folder's path may contain spaces.
    const std::string dump = "'" + examples + "survey-memory.bin'";
    // ESC ]0; up to BEL is the sequence that sets a terminal's title, and 0xFF can never occur in
    // valid UTF-8. A hex escape in C++ takes in every hex digit after it, so each one here is
    // followed by ] or -, which ends it.
    const std::string controlProbe = "#BM PRB=EZ\x1b]0;owned\x07-4K\xff-72:15/03/20;V/m*\r\n";
    const std::vector<Case> cases = {
        {"the map named as the log",
         writeLog,
         "log.txt --kml log.txt",
         "",
         exitUsage,
         {"the output log.txt is the input log.txt; nothing was written"}},
        {"a dump and its map under one name",
         [](const TempDir& d) { fs::copy_file(examples + "survey-memory.bin", d.file("d.bin")); },
         "--dump d.bin --kml d.bin",
         "",
         exitUsage,
         {"is the input"}},
        {"a band file named as the input",
         [](const TempDir& d) { writeFile(d.file("t_WIDEBAND.gpx"), movingLog()); },
         "t_WIDEBAND.gpx --gpx t.gpx",
         "",
         exitUsage,
         {"the output ./t_WIDEBAND.gpx is the input"},
         {"t_UMTS 2140.gpx", "t_GSM 1840.gpx", "t_GSM 940.gpx"}},
        {"a link to the input",
         [](const TempDir& d) {
             writeLog(d);
             // The two names differ and only the link's target shows that they are one file, so
             // comparing names as text would not be enough to refuse this.
             fs::create_symlink("log.txt", d.file("link.kml"));
         },
         "log.txt --kml link.kml",
         "",
         exitUsage,
         {"is the input"}},
        {"standard input redirected from the output",
         writeLog,
         "- --kml log.txt <log.txt",
         "",
         exitUsage,
         {"is the input standard input"}},
        {"a file size limit",
         writeLogAndMap,
         "log.txt --kml map.kml",
         "ulimit -f 4",
         exitOutputUnwritable,
         {"cannot write map.kml: File too large",
          "a previous file of that name is left as it was"}},
        {"a file size limit on GPX",
         writeLog,
         "log.txt --gpx g.gpx",
         "ulimit -f 4",
         exitOutputUnwritable,
         {"cannot write 4 of 4 files", "g_WIDEBAND.gpx: File too large",
          "g_GSM 940.gpx: File too large"},
         {"g_WIDEBAND.gpx", "g_GSM 940.gpx"}},
        {"a full disk",
         [](const TempDir& d) {
             // The order matters: the log stays off the small disk, and the old map is written
             // while there is still room. Filling comes last, so the export finds no space for its
             // new file.
             writeLog(d);
             writeFile(d.file("disk/map.kml"), previousMap);
             fillDisk(d.file("disk"));
         },
         "log.txt --kml disk/map.kml",
         "",
         exitOutputUnwritable,
         {"cannot write disk/map.kml: No space left on device"},
         {},
         {},
         true},
        {"one band file that cannot be written",
         [](const TempDir& d) {
             writeLog(d);
             // A folder in the place of the band file blocks it even for root, whom file
             // permissions would not stop. The other three bands must still come out well formed.
             fs::create_directory(d.file("p_GSM 940.gpx"));
         },
         "log.txt --gpx p.gpx",
         "",
         exitOutputUnwritable,
         {"cannot write 1 of 4 files", "\n./p_GSM 940.gpx: Is a directory\n"},
         {},
         {"p_WIDEBAND.gpx", "p_UMTS 2140.gpx", "p_GSM 1840.gpx"}},
        {"a memory limit",
         [](const TempDir& d) {
             writeFile(d.file("map.kml"), previousMap);
             // The probe name alone is 48 << 20 = 50,331,648 bytes, while the limit of 40000 KiB
             // is 40,960,000 bytes of address space. Even one copy of the name in memory cannot
             // fit.
             writeFile(d.file("huge.txt"),
                       "PRB=" + std::string(std::size_t(48) << 20, 'E') + ":" + movingLog());
         },
         "huge.txt --kml map.kml",
         "ulimit -v 40000",
         exitOutOfMemory,
         {"out of memory: the export was stopped and its unfinished files removed"},
         {},
         {},
         false,
         true},
        {"control characters and invalid UTF-8 in the probe name",
         [&](const TempDir& d) { writeFile(d.file("c.txt"), movingLog(controlProbe)); },
         "c.txt --kml c.kml && '" KESTROVA_EXPORT_EXE "' c.txt --gpx c.gpx",
         "",
         exitOk,
         {},
         {},
         {"c.kml", "c_WIDEBAND.gpx", "c_GSM 940.gpx"}},
        {"random bytes read as a dump",
         [](const TempDir& d) { writeFile(d.file("r.bin"), randomBytes(70000, 7)); },
         "--dump r.bin --kml r.kml",
         "",
         exitNothingExported,
         {"no record"},
         {},
         {"r.kml"}},
        {"random bytes read as text",
         [](const TempDir& d) { writeFile(d.file("r.txt"), randomBytes(70000, 8)); },
         "r.txt --kml r.kml",
         "",
         exitNothingExported,
         {"no record"},
         {},
         {"r.kml"}},
        {"an empty file",
         [](const TempDir& d) { writeFile(d.file("e.txt"), ""); },
         "e.txt --kml e.kml",
         "",
         exitNothingExported,
         {"e.txt is empty"},
         {},
         {"e.kml"}},
        {"a memory dump read as text",
         {},
         dump + " --kml m.kml",
         "",
         exitNothingExported,
         {"looks like an instrument memory dump: read it with --dump"},
         {},
         {"m.kml"}},
        {"a text log read as a dump",
         writeLog,
         "--dump log.txt --kml m.kml",
         "",
         exitNothingExported,
         {"looks like a logged-data text (a session log), not a memory "
          "dump: read it without --dump"}},
        {"a file whose name starts with a dash, after --",
         [](const TempDir& d) { writeFile(d.file("-odd.txt"), movingLog()); },
         "--kml o.kml -- -odd.txt",
         "",
         exitOk,
         {},
         {},
         {"o.kml"}},
        {"standard input", writeLog, "- --kml s.kml <log.txt", "", exitOk, {}, {}, {"s.kml"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.notUnderSanitizers && underAddressSanitizer())
            continue; // the sanitizer's own mappings need more address space than any limit
        TempDir dir;
        // Declared after dir and so destroyed before it: the disk is unmounted before the
        // temporary folder goes. It stays null for rows that need no disk.
        std::unique_ptr<SmallDisk> disk;
        if (c.needsMount) {
            disk = std::make_unique<SmallDisk>(dir.file("disk"));
            if (!disk->mounted()) {
                std::cerr << "[ SKIPPED  ] \"" << c.what
                          << "\": mounting a small file system is not permitted here\n";
                // Moves on to the next row only. GTEST_SKIP would return from the whole test and
                // lose the rows that follow.
                continue;
            }
        }
        // A row given {} holds an empty function, which would throw if called.
        if (c.setup)
            c.setup(dir);
        // Taken after setup and before the run, keyed by full path. A link to a regular file
        // counts too and is read through, so the input is also checked by way of link.kml.
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file() && entry.path().filename() != "filler" &&
                entry.path().filename().string().rfind(".std", 0) != 0)
                before[entry.path().string()] = readFile(entry.path().string());

        const Outcome r = runExporter(dir, c.arguments, c.before);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << "missing: " << m << "\nin: " << r.err;
        for (const auto& [path, bytes] : before)
            EXPECT_TRUE(sameBytes(readFile(path), bytes)) << path << " was changed";
        EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
        for (const std::string& f : c.absent)
            EXPECT_FALSE(fs::exists(dir.file(f))) << f;
        for (const std::string& f : c.wellFormed) {
            // ASSERT leaves the whole test, so a missing output also ends the remaining rows. The
            // earlier checks use EXPECT and let a row report several failures.
            ASSERT_TRUE(fs::exists(dir.file(f))) << f;
            EXPECT_EQ(xmlProblem(readFile(dir.file(f))), "") << f;
        }
        // Nothing of the outside text reaches the terminal raw.
        for (const std::string* text : {&r.out, &r.err})
            for (const char b : {'\x1b', '\x07'})
                EXPECT_EQ(text->find(b), std::string::npos) << *text;
    }
}

TEST(ExportSafety, ControlCharactersAreShownEscapedAndTheMapNamesTheProbeReadably) {
    TempDir dir;
    // The probe name holds three bad bytes: ESC and BEL, which XML 1.0 does not allow, and 0xFF,
    // which is not UTF-8. The ordinary characters around them, such as ]0;t, must survive in both
    // outputs.
    writeFile(dir.file("c.txt"), movingLog("#BM PRB=EZ\x1b]0;t\x07-4K\xff-72:15/03/20;V/m*\r\n"));
    const Outcome r = runExporter(dir, "c.txt --kml c.kml");
    ASSERT_EQ(r.status, exitOk) << r.err;
    // The doubled backslashes search for the visible characters \x1b, four of them, and not for
    // the ESC byte itself.
    EXPECT_NE(r.out.find("probe \"EZ\\x1b]0;t\\x07-4K\\xff-72\""), std::string::npos) << r.out;
    // Each bad byte becomes one U+FFFD in the map.
    EXPECT_NE(readFile(dir.file("c.kml"))
                  .find("<name>EZ\xEF\xBF\xBD]0;t\xEF\xBF\xBD-4K\xEF\xBF\xBD-72</name>"),
              std::string::npos);
}

// The program reads standard input from a pipe the test holds open, so it is certainly
// still running, its map's temporary file made, when the signal arrives.
TEST(ExportSafety, AnInterruptedExportRemovesItsTemporaryFileAndKeepsThePreviousMap) {
    for (const auto& [signalNumber, status, word] :
         {std::tuple{SIGINT, int(exitInterrupted), "interrupted"},
          std::tuple{SIGTERM, int(exitTerminated), "terminated"}}) {
        SCOPED_TRACE(word);
        TempDir dir;
        writeFile(dir.file("map.kml"), previousMap);
        // The write end, input[1], stays open in the parent until the program has been reaped.
        // Closing it sooner would give the program its end of input, and it could finish normally
        // before the signal.
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const std::string errPath = dir.file(".stderr");
        // Forked by hand because the test needs the process number to send the signal while the
        // program is still running.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit on failure, so that the test's own destructors and exit
        // handlers do not run a second time there. Status 99 means the folder could not be
        // entered, 98 that the program could not be started.
        if (child == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::close(input[1]);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            if (::chdir(dir.path().c_str()) != 0)
                ::_exit(99);
            ::execl(KESTROVA_EXPORT_EXE, KESTROVA_EXPORT_EXE, "-", "--kml", "map.kml", nullptr);
            ::_exit(98);
        }
        ::close(input[0]);
        // The program gets a usable log but no end of input, so it goes on waiting for more.
        const std::string start = movingLog();
        ASSERT_EQ(::write(input[1], start.data(), start.size()), ssize_t(start.size()));

        // Only a broken program keeps the test waiting this long.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (temporaryFiles(dir.path()).empty() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // There is one output, hence one temporary file. Seeing it before the signal is what gives
        // the later check its meaning: otherwise there might have been nothing to remove.
        ASSERT_EQ(temporaryFiles(dir.path()).size(), 1u);

        ::kill(child, signalNumber);
        int raw = 0;
        // Waiting for the end comes before reading the error file, so the message in it is
        // complete.
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ::close(input[1]);
        // The program must end by its own exit with the expected status. Death by the signal's
        // default action would fail here.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), status);
        EXPECT_NE(readFile(errPath).find(std::string("kestrova-export: ") + word +
                                         "; unfinished output files removed"),
                  std::string::npos)
            << readFile(errPath);
        EXPECT_EQ(readFile(dir.file("map.kml")), previousMap);
        EXPECT_EQ(temporaryFiles(dir.path()), std::vector<std::string>{});
    }
}
