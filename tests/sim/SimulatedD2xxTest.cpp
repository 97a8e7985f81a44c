/*
 * Checks a simulated FTDI D2XX driver by making the calls a client program makes: list the
 * converters, open one, set up the line, write commands, poll the queue length and read. A test
 * describes the attached converters and the instrument options in a bench, and the driver fetches
 * them through callbacks, so changes made between calls take effect. Time is an argument of most
 * calls: nothing waits, and answers and measurement blocks show up when a later call passes a
 * later time. Times within a test therefore never run backwards. Small helpers wrap the search,
 * queue, read and write steps for the tests that follow.
 */
#include "SimulatedD2xx.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace kestrova;
using namespace kestrova::sim;
using namespace kestrova::test;
using namespace std::chrono_literals;

namespace {

// A driver whose attached converters and instrument options a test sets at will.
struct Bench {
    // The first callback copies this list whenever the driver asks for it, so a test may replace
    // or extend it after the driver has been built. Both callbacks hold the address of this bench,
    // so it has to stay where it was constructed.
    std::vector<UsbDevice> devices{defaultUsbDevice()};
    SimulatorOptions options;
    // Counts the calls of the options callback, which lets a test prove that reopening an
    // instrument does not read its options again.
    int optionReads = 0;
    SimulatedD2xx driver{[this] { return devices; },
                         [this] {
                             ++optionReads;
                             return options;
                         }};
};

// The program's device list: five 64-byte buffers and a null-terminated pointer list. Each
// buffer is its own allocation, so the sanitizer build catches a write past one.
struct DescriptionList {
    // The buffers start full of '?' without a terminator, so text the driver leaves unterminated
    // does not pass for a proper string.
    std::array<std::unique_ptr<char[]>, 5> buffers;
    // One pointer more than there are buffers: the sixth stays null from the initialiser and marks
    // the end of the list for the driver.
    std::array<char*, 6> pointers{};
    DescriptionList() {
        for (std::size_t i = 0; i < 5; ++i) {
            buffers[i] = std::make_unique<char[]>(64);
            std::memset(buffers[i].get(), '?', 64);
            pointers[i] = buffers[i].get();
        }
    }
    // Reads up to the terminator, so ask only for entries the driver has filled; an untouched
    // buffer holds none.
    std::string at(std::size_t i) const { return buffers[i].get(); }
};

// The program's device search: count, all descriptions, the exact match "FT232R USB
// UART" (first 16 bytes, terminator included), its serial number by index.
struct Found {
    d2xx::Status status = d2xx::ok;
    std::uint32_t count = 0;
    // Stays -1 when no description matches. It is a position in the driver's list, so it is valid
    // only while the attached converters stay the same.
    int index = -1;
    std::string serial;
};

// Stops at the first call that fails and hands its status back, so a test can tell a failed search
// from one that found nothing: that one ends with status ok and index -1.
Found findDevice(SimulatedD2xx& driver, SimTime now) {
    Found f;
    // With the count-only flag the first argument is where the count goes, not a list of buffers.
    f.status = driver.listDevices(&f.count, nullptr, 0x80000000u, now);
    if (f.status != d2xx::ok || f.count == 0)
        return f;
    DescriptionList list;
    std::uint32_t listed = 0;
    f.status = driver.listDevices(list.pointers.data(), &listed, 0x20000002u, now);
    if (f.status != d2xx::ok)
        return f;
    // The count is the number attached and can exceed the five buffers: with seven converters only
    // indexes 0 to 4 are compared.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(f.count, 5); ++i) {
        // The name has 15 characters, so the 16th byte compared is its terminator. "FT232R USB
        // UART X" differs there with a space, and "FT232R USB UAR" one byte earlier, where it
        // already ends.
        if (std::memcmp(list.buffers[i].get(), "FT232R USB UART", 16) == 0) {
            f.index = static_cast<int>(i);
            break;
        }
    }
    if (f.index < 0)
        return f;
    char serial[16];
    // For a query by index the pointer argument carries the index itself, not the address of a
    // variable holding it. Index 0 therefore goes in as a null pointer.
    f.status = driver.listDevices(reinterpret_cast<void*>(static_cast<std::uintptr_t>(f.index)),
                                  serial, 0x40000001u, now);
    f.serial = serial;
    return f;
}

std::uint32_t queued(SimulatedD2xx& driver, d2xx::Handle h, SimTime now) {
    // A start value no test expects, so a call that reports ok without storing a length is
    // noticed.
    std::uint32_t n = 12345;
    EXPECT_EQ(driver.getQueueStatus(h, &n, now), d2xx::ok);
    return n;
}

// Asks for the queue length and reads that many bytes at the same simulated time, so nothing
// further arrives between the two calls.
std::string readAll(SimulatedD2xx& driver, d2xx::Handle h, SimTime now) {
    const std::uint32_t n = queued(driver, h, now);
    std::string bytes(n, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(driver.read(h, bytes.data(), n, &got, now), d2xx::ok);
    bytes.resize(got);
    return bytes;
}

// Passes the size of the string, so embedded NULs are sent too. The written count is checked only
// on success; refusals are left to the caller, who gets the status.
d2xx::Status write(SimulatedD2xx& driver, d2xx::Handle h, const std::string& text, SimTime now) {
    std::uint32_t written = 0;
    const d2xx::Status s =
        driver.write(h, text.data(), static_cast<std::uint32_t>(text.size()), &written, now);
    if (s == d2xx::ok) {
        EXPECT_EQ(written, text.size());
    }
    return s;
}

} // namespace

TEST(SimulatedD2xx, DefaultConverterFoundOpenedAndSetUp) {
    Bench b;
    const Found f = findDevice(b.driver, 0ms);
    EXPECT_EQ(f.status, d2xx::ok);
    EXPECT_EQ(f.count, 1u);
    EXPECT_EQ(f.index, 0);
    EXPECT_EQ(f.serial, "Q47SIM01");

    d2xx::Handle h = nullptr;
    char serial[16];
    std::strcpy(serial, f.serial.c_str());
    ASSERT_EQ(b.driver.openEx(serial, 1, &h, 0ms), d2xx::ok);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(b.driver.setBaudRate(h, 115200, 0ms), d2xx::ok);
    EXPECT_EQ(b.driver.setDataCharacteristics(h, 8, 0, 0, 0ms), d2xx::ok);
    EXPECT_EQ(b.driver.setTimeouts(h, 100, 100, 0ms), d2xx::ok);
    EXPECT_EQ(b.driver.resetDevice(h, 0ms), d2xx::ok);
    // Values out of range are refused without harming the open handle, which still closes normally
    // below. The stop bits argument is a D2XX code in which 0 means one stop bit, so 1 is not
    // accepted.
    EXPECT_EQ(b.driver.setBaudRate(h, 0, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.setDataCharacteristics(h, 9, 0, 0, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.setDataCharacteristics(h, 8, 1, 0, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.close(h), d2xx::ok);
    EXPECT_EQ(b.driver.close(h), d2xx::failed); // already closed
}

// The description must match exactly; the first matching converter wins; a list longer
// than the caller's buffers is never written past them.
TEST(SimulatedD2xx, ListingFollowsTheCallersBuffers) {
    const struct {
        const char* what;
        std::vector<UsbDevice> devices;
        std::uint32_t count;
        int index;
        const char* serial;
    } cases[] = {
        {"no converter", {}, 0, -1, ""},
        {"only near misses",
         {{"FT232R USB UART X", "A1"}, {"FT232R USB UAR", "A2"}, {"ft232r usb uart", "A3"}},
         3,
         -1,
         ""},
        {"the exact one after near misses",
         {{"FT232R USB UART X", "B1"}, {"FT232R USB UART", "B2"}},
         2,
         1,
         "B2"},
        {"two converters: the lower index",
         {{"FT232R USB UART", "C1"}, {"FT232R USB UART", "C2"}},
         2,
         0,
         "C1"},
        {"seven converters, the match among the five listed",
         {{"Dongle 1", "D1"},
          {"Dongle 2", "D2"},
          {"Dongle 3", "D3"},
          {"Dongle 4", "D4"},
          {"FT232R USB UART", "D5"},
          {"FT232R USB UART", "D6"},
          {"FT232R USB UART", "D7"}},
         7,
         4,
         "D5"},
    };
    // A fresh bench for each case keeps handles and instruments from carrying over. The list is
    // assigned after the driver exists and still counts, because the driver asks for it at the
    // time of the call.
    for (const auto& c : cases) {
        Bench b;
        b.devices = c.devices;
        const Found f = findDevice(b.driver, 0ms);
        EXPECT_EQ(f.status, d2xx::ok) << c.what;
        EXPECT_EQ(f.count, c.count) << c.what;
        EXPECT_EQ(f.index, c.index) << c.what;
        EXPECT_EQ(f.serial, c.serial) << c.what;
    }

    Bench b;
    // The default converter keeps index 0, so "Converter i" sits at index i + 1: index 4 is
    // "Converter 3", index 7 is "Converter 6", and index 8 is the first one past the end.
    for (int i = 0; i < 7; ++i)
        b.devices.push_back({"Converter " + std::to_string(i), "S" + std::to_string(i)});
    DescriptionList list;
    std::uint32_t count = 0;
    ASSERT_EQ(b.driver.listDevices(list.pointers.data(), &count, 0x20000002u, 0ms), d2xx::ok);
    EXPECT_EQ(count, 8u); // the number attached, not the number written
    EXPECT_EQ(list.at(0), "FT232R USB UART");
    EXPECT_EQ(list.at(4), "Converter 3");
    // Serial numbers the same way, into 16-byte buffers.
    char serials[3][16];
    // The null after two pointers ends the list here, so the third buffer is not offered although
    // eight converters are attached.
    char* pointers[] = {serials[0], serials[1], nullptr};
    ASSERT_EQ(b.driver.listDevices(pointers, &count, 0x20000001u, 0ms), d2xx::ok);
    EXPECT_STREQ(serials[1], "S0");
    char description[64];
    ASSERT_EQ(b.driver.listDevices(reinterpret_cast<void*>(std::uintptr_t{7}), description,
                                   0x40000002u, 0ms),
              d2xx::ok);
    EXPECT_STREQ(description, "Converter 6");
    EXPECT_EQ(b.driver.listDevices(reinterpret_cast<void*>(std::uintptr_t{8}), description,
                                   0x40000001u, 0ms),
              d2xx::noDevice);
}

TEST(SimulatedD2xx, LongTextsAreCutToTheBuffers) {
    Bench b;
    // The description is longer than its 64-byte buffer and is cut to 63 characters plus the
    // terminator. The serial number has 15 characters, the most that fits 16 bytes, and must come
    // through whole.
    b.devices = {{std::string(80, 'D'), "123456789012345"}};
    DescriptionList list;
    ASSERT_EQ(b.driver.listDevices(list.pointers.data(), nullptr, 0x20000002u, 0ms), d2xx::ok);
    EXPECT_EQ(list.at(0), std::string(63, 'D'));
    char serial[16];
    // The null first argument is index 0, not a missing one. In a list of all converters, as at
    // the end of this group of refusals, null is an error instead.
    ASSERT_EQ(b.driver.listDevices(nullptr, serial, 0x40000001u, 0ms), d2xx::ok);
    EXPECT_STREQ(serial, "123456789012345");
}

TEST(SimulatedD2xx, WrongArgumentsAreRefused) {
    Bench b;
    std::uint32_t count = 0;
    DescriptionList list;
    // A count needs somewhere to go, and the count flag does not combine with a text kind.
    EXPECT_EQ(b.driver.listDevices(nullptr, nullptr, 0x80000000u, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.listDevices(&count, nullptr, 0x80000002u, 0ms), d2xx::badArgument);
    // A list must name exactly one kind of text: neither bit set and both bits set are refused
    // alike.
    EXPECT_EQ(b.driver.listDevices(list.pointers.data(), &count, 0x20000000u, 0ms),
              d2xx::badArgument);
    EXPECT_EQ(b.driver.listDevices(list.pointers.data(), &count, 0x20000003u, 0ms),
              d2xx::badArgument);
    EXPECT_EQ(b.driver.listDevices(nullptr, &count, 0x20000002u, 0ms), d2xx::badArgument);

    d2xx::Handle h = nullptr;
    char unknown[] = "NOSUCH";
    EXPECT_EQ(b.driver.openEx(unknown, 1, &h, 0ms), d2xx::noDevice);
    // One character short of the real serial number: it has to match in full, not just at the
    // start.
    char prefix[] = "Q47SIM0";
    EXPECT_EQ(b.driver.openEx(prefix, 1, &h, 0ms), d2xx::noDevice);
    char serial[] = "Q47SIM01";
    EXPECT_EQ(b.driver.openEx(serial, 4, &h, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.open(1, &h, 0ms), d2xx::noDevice);

    // A handle that was never opened, or one already closed.
    int notAHandle = 0;
    std::uint32_t n = 0;
    EXPECT_EQ(b.driver.getQueueStatus(&notAHandle, &n, 0ms), d2xx::failed);
    EXPECT_EQ(b.driver.read(nullptr, &n, 1, &n, 0ms), d2xx::failed);
    EXPECT_EQ(write(b.driver, &notAHandle, "#BM?IDNF*", 0ms), d2xx::failed);
    EXPECT_EQ(b.driver.purge(&notAHandle, 1, 0ms), d2xx::failed);
    EXPECT_EQ(b.driver.close(&notAHandle), d2xx::failed);

    ASSERT_EQ(b.driver.openEx(serial, 1, &h, 0ms), d2xx::ok);
    d2xx::Handle second = nullptr;
    EXPECT_EQ(b.driver.openEx(serial, 1, &second, 0ms), d2xx::failed); // in use
    // Purge takes bit 1 for received and bit 2 for outgoing data, so 4 selects neither. A wrong
    // argument on a valid handle gives badArgument, while a handle that is not open gives failed.
    EXPECT_EQ(b.driver.purge(h, 4, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.getQueueStatus(h, nullptr, 0ms), d2xx::badArgument);
    EXPECT_EQ(b.driver.close(h), d2xx::ok);
    EXPECT_EQ(b.driver.getQueueStatus(h, &n, 0ms), d2xx::failed);
}

// Write, queue length, read exactly that, purge: the exchange the port makes.
TEST(SimulatedD2xx, ExchangeThroughTheDriverCalls) {
    Bench b;
    b.options.blockPeriod = 200ms;
    d2xx::Handle h = nullptr;
    ASSERT_EQ(b.driver.open(0, &h, 1000ms), d2xx::ok);
    EXPECT_EQ(queued(b.driver, h, 1000ms), 0u);

    ASSERT_EQ(write(b.driver, h, "#BM?IDNF*", 1000ms), d2xx::ok);
    EXPECT_EQ(queued(b.driver, h, 1000ms), 0u); // not inside the write
    const std::string identity =
        "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n";
    // The answer is 71 bytes, about 6.2 ms at 115200 baud, so all of it has arrived after 100 ms.
    EXPECT_EQ(queued(b.driver, h, 1100ms), identity.size());
    // A read of fewer bytes leaves the rest queued; a read of zero bytes is fine.
    char head[9] = {};
    std::uint32_t got = 99;
    EXPECT_EQ(b.driver.read(h, head, 8, &got, 1100ms), d2xx::ok);
    EXPECT_EQ(got, 8u);
    EXPECT_STREQ(head, "#BM IDN=");
    // With a length of zero the buffer may be null, and the count is still stored, replacing the 8
    // of the read before.
    EXPECT_EQ(b.driver.read(h, nullptr, 0, &got, 1100ms), d2xx::ok);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(readAll(b.driver, h, 1100ms), identity.substr(8));

    // An embedded NUL ends nothing here: the bytes go out as given.
    ASSERT_EQ(write(b.driver, h, std::string("#BMSMBSv*\0#BM?XX*", 17), 1100ms), d2xx::ok);
    EXPECT_EQ(b.driver.instrument("Q47SIM01")->commands().back(), "#BM?XX*");
    EXPECT_GT(queued(b.driver, h, 1500ms), 100u); // a block
    // Drops what has arrived and leaves the stream running, so the read at 1800 ms starts at the
    // beginning of a block.
    EXPECT_EQ(b.driver.purge(h, 1, 1500ms), d2xx::ok);
    EXPECT_EQ(queued(b.driver, h, 1500ms), 0u);
    EXPECT_EQ(readAll(b.driver, h, 1800ms).rfind("MES=", 0), 0u); // the stream goes on
    EXPECT_EQ(b.driver.purge(h, 3, 1800ms), d2xx::ok);
    EXPECT_EQ(b.driver.close(h), d2xx::ok);
}

// The instrument outlives its connection: options are read once, the memory stays.
TEST(SimulatedD2xx, ReopeningFindsTheSameInstrument) {
    Bench b;
    b.options.blockPeriod = 100ms;
    b.devices.push_back({"FT232R USB UART", "SECOND"});
    d2xx::Handle first = nullptr, second = nullptr;
    char serial[] = "Q47SIM01";
    char other[] = "SECOND";
    ASSERT_EQ(b.driver.openEx(serial, 1, &first, 0ms), d2xx::ok);
    ASSERT_EQ(b.driver.openEx(other, 1, &second, 0ms), d2xx::ok);
    EXPECT_NE(first, second);
    write(b.driver, first, "#BMSMBSv*", 0ms);
    // Blocks fall due at 100, 200 and 300 ms, which makes three records. This command also ends
    // the stream, so the count is still three when the instrument is reopened at 5000 ms.
    write(b.driver, first, "#BM?MES*", 350ms);
    EXPECT_EQ(b.driver.instrument("Q47SIM01")->memory().records.size(), 3u);
    EXPECT_TRUE(b.driver.instrument("SECOND")->memory().records.empty());
    EXPECT_EQ(b.driver.close(first), d2xx::ok);

    b.options.probeModel = "EZ-1K-73"; // too late for this instrument
    ASSERT_EQ(b.driver.openEx(serial, 1, &first, 5000ms), d2xx::ok);
    EXPECT_EQ(b.driver.instrument("Q47SIM01")->memory().records.size(), 3u);
    EXPECT_EQ(b.driver.instrument("Q47SIM01")->probeModel(), "EZ-4K-72");
    // One read for each of the two instruments; the third open, of an instrument already known,
    // added none.
    EXPECT_EQ(b.optionReads, 2);
    // Opening by description takes the first converter of that name.
    EXPECT_EQ(b.driver.close(second), d2xx::ok);
    char description[] = "FT232R USB UART";
    d2xx::Handle byDescription = nullptr;
    // The description resolves to the first converter, which is still open. The second has the
    // same description and is free by now, but the driver does not move on to it.
    EXPECT_EQ(b.driver.openEx(description, 2, &byDescription, 5000ms), d2xx::failed); // in use
    EXPECT_EQ(b.driver.close(first), d2xx::ok);
    EXPECT_EQ(b.driver.openEx(description, 2, &byDescription, 5000ms), d2xx::ok);
    EXPECT_EQ(byDescription, first);
}

TEST(SimulatedD2xx, UnpluggedConverterDisappears) {
    Bench b;
    // The three seconds run from the opening at 10000 ms: a write at 12999 ms still succeeds, and
    // from 13000 ms on the converter is gone.
    b.options.enable(Fault::Unplug, 3);
    d2xx::Handle h = nullptr;
    ASSERT_EQ(b.driver.open(0, &h, 10000ms), d2xx::ok);
    EXPECT_EQ(write(b.driver, h, "#BM?IDNF*", 12999ms), d2xx::ok);
    std::uint32_t n = 0, got = 0;
    char buffer[100];
    EXPECT_EQ(b.driver.getQueueStatus(h, &n, 13000ms), d2xx::ioFailure);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(b.driver.read(h, buffer, 10, &got, 13000ms), d2xx::ioFailure);
    EXPECT_EQ(write(b.driver, h, "#BM?IDNF*", 13000ms), d2xx::ioFailure);
    EXPECT_EQ(b.driver.purge(h, 1, 13000ms), d2xx::ioFailure);
    EXPECT_EQ(b.driver.setBaudRate(h, 115200, 13000ms), d2xx::ioFailure);
    // The bench still lists the converter; the driver itself leaves it out once it is unplugged.
    // The open handle reports ioFailure, while a new search or open finds no device.
    EXPECT_EQ(findDevice(b.driver, 13000ms).count, 0u);
    EXPECT_EQ(b.driver.close(h), d2xx::ok); // the handle is released all the same
    EXPECT_EQ(b.driver.open(0, &h, 13000ms), d2xx::noDevice);
}

TEST(SimulatedD2xx, DeviceListText) {
    std::vector<std::string> errors;
    // Of the four entries the blank one is skipped without an error, which leaves three devices.
    std::vector<UsbDevice> d =
        parseDeviceList("FT232R USB UART=Q47SIM01;FT232R USB UART X=OTHER; ;a=b=c", errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].description, "FT232R USB UART X");
    EXPECT_EQ(d[1].serialNumber, "OTHER");
    EXPECT_EQ(d[2].description, "a=b"); // the serial number follows the last '='
    EXPECT_EQ(d[2].serialNumber, "c");

    EXPECT_TRUE(parseDeviceList("none", errors).empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(parseDeviceList("=X", errors).size(), 1u); // an empty description is possible

    // Four of the six entries are refused: no '=', an empty serial number, one of 16 characters
    // that would not fit a 16-byte buffer with its terminator, and a repeat of serial number 1.
    // The good entries around them are kept in order.
    d = parseDeviceList("no serial;A=;B=1234567890123456;C=1;D=1;E=2", errors);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].description, "C");
    EXPECT_EQ(d[1].description, "E");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "\"no serial\": expects description=serial");
    EXPECT_EQ(errors[3], "\"D=1\": serial number listed twice");
}

// The driver keeps each instrument's test logs as the options read at its first open say:
// the commands written to it and the blocks it sent, across closing and reopening.
TEST(SimulatedD2xx, KeepsTheTestLogsOfEachInstrument) {
    // Declared before the bench, so the directory is removed only after the driver has been
    // destroyed.
    TempDir dir;
    Bench b;
    b.devices.push_back({"FT232R USB UART", "SECOND"});
    b.options.blockPeriod = 100ms;
    b.options.commandLog = dir.file("commands1.txt");
    b.options.blockLog = dir.file("blocks1.txt");
    char first[] = "Q47SIM01";
    char second[] = "SECOND";
    d2xx::Handle h = nullptr, other = nullptr;
    ASSERT_EQ(b.driver.openEx(first, 1, &h, 0ms), d2xx::ok);
    // Changed between the two opens: the first instrument keeps the paths it was opened with,
    // while the second gets its own command log and no block log.
    b.options.commandLog = dir.file("commands2.txt");
    b.options.blockLog.clear();
    ASSERT_EQ(b.driver.openEx(second, 1, &other, 0ms), d2xx::ok);

    // Two commands in a single write must end up as two lines in the log.
    write(b.driver, h, "#BM?IDNF*#BMSMBSv*", 0ms);
    write(b.driver, other, "#BM?MDM*", 0ms);
    const std::string arrived = readAll(b.driver, h, 250ms); // blocks of 100 and 200 ms
    EXPECT_EQ(b.driver.close(h), d2xx::ok);
    ASSERT_EQ(b.driver.openEx(first, 1, &h, 300ms), d2xx::ok);
    write(b.driver, h, "#BM?MES*", 300ms); // the block of 300 ms comes first

    SimulatedInstrument& instrument = *b.driver.instrument("Q47SIM01");
    // The expected blocks are composed again from the measurements at the same times, which works
    // because the instrument gives the same measurement for the same time.
    const std::string blocks = instrument.blockText(instrument.measurementAt(100ms)) +
                               instrument.blockText(instrument.measurementAt(200ms)) +
                               instrument.blockText(instrument.measurementAt(300ms));
    EXPECT_EQ(readFile(dir.file("blocks1.txt")), blocks);
    // What was read at 250 ms holds the identity and the first two blocks, so the third, from the
    // last "MES=" on, is cut off the expected text.
    EXPECT_EQ(arrived, "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n" +
                           blocks.substr(0, blocks.rfind("MES=")));
    EXPECT_EQ(readFile(dir.file("commands1.txt")), "#BM?IDNF*\n#BMSMBSv*\n#BM?MES*\n");
    EXPECT_EQ(readFile(dir.file("commands2.txt")), "#BM?MDM*\n");
    // Two command logs and one block log: the cleared path must not have produced a fourth file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}
