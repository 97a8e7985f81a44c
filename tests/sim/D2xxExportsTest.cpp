// The D2XX-compatible library loaded for real, by path, and driven through the twelve
// entry points the port resolves, on the steady clock.

#include "D2xxApi.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace kestrova;
using namespace std::chrono_literals;

namespace {

// Loaded once for the whole run; the driver keeps its instruments for as long as it is
// loaded, so each test uses converters of its own.
class D2xxLibrary {
public:
    static D2xxLibrary& get() {
        static D2xxLibrary library;
        return library;
    }
    void* handle = nullptr;
    d2xx::EntryPoints fn;

private:
    D2xxLibrary() {
        // Read at the first open of each converter; set before anything is loaded.
        setenv("KESTROVA_SIM_PERIOD", "40", 1);
        handle = dlopen(KESTROVA_SIM_D2XX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        fn.write = reinterpret_cast<d2xx::WriteFn>(dlsym(handle, "FT_Write"));
        fn.read = reinterpret_cast<d2xx::ReadFn>(dlsym(handle, "FT_Read"));
        fn.open = reinterpret_cast<d2xx::OpenFn>(dlsym(handle, "FT_Open"));
        fn.openEx = reinterpret_cast<d2xx::OpenExFn>(dlsym(handle, "FT_OpenEx"));
        fn.listDevices = reinterpret_cast<d2xx::ListDevicesFn>(dlsym(handle, "FT_ListDevices"));
        fn.close = reinterpret_cast<d2xx::CloseFn>(dlsym(handle, "FT_Close"));
        fn.resetDevice = reinterpret_cast<d2xx::ResetDeviceFn>(dlsym(handle, "FT_ResetDevice"));
        fn.purge = reinterpret_cast<d2xx::PurgeFn>(dlsym(handle, "FT_Purge"));
        fn.setTimeouts = reinterpret_cast<d2xx::SetTimeoutsFn>(dlsym(handle, "FT_SetTimeouts"));
        fn.getQueueStatus =
            reinterpret_cast<d2xx::GetQueueStatusFn>(dlsym(handle, "FT_GetQueueStatus"));
        fn.setBaudRate = reinterpret_cast<d2xx::SetBaudRateFn>(dlsym(handle, "FT_SetBaudRate"));
        fn.setDataCharacteristics = reinterpret_cast<d2xx::SetDataCharacteristicsFn>(
            dlsym(handle, "FT_SetDataCharacteristics"));
    }
};

class D2xxExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        setenv("KESTROVA_SIM_DEVICES", "FT232R USB UART=Q47SIM01", 1);
    }
    void TearDown() override { unsetenv("KESTROVA_SIM_DEVICES"); }

    // Polls the queue length until at least `bytes` wait (at most two seconds), then reads
    // exactly what is queued, as the port does.
    std::string readQueued(d2xx::Handle h, std::size_t bytes) {
        std::uint32_t n = 0;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (true) {
            // The time first: a last look at the queue always follows the deadline.
            const bool late = std::chrono::steady_clock::now() > until;
            EXPECT_EQ(lib.fn.getQueueStatus(h, &n), d2xx::ok);
            if (n >= bytes || late)
                break;
            std::this_thread::sleep_for(5ms);
        }
        std::string out(n, '\0');
        std::uint32_t got = 0;
        EXPECT_EQ(lib.fn.read(h, out.data(), n, &got), d2xx::ok);
        out.resize(got);
        return out;
    }

    std::string readUntil(d2xx::Handle h, const std::string& end) {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (text.find(end) == std::string::npos && std::chrono::steady_clock::now() < until)
            text += readQueued(h, 1);
        return text;
    }

    void send(d2xx::Handle h, const char* text) {
        std::uint32_t written = 0;
        ASSERT_EQ(lib.fn.write(h, const_cast<char*>(text), std::strlen(text), &written), d2xx::ok);
    }

    D2xxLibrary& lib = D2xxLibrary::get();
};

} // namespace

TEST_F(D2xxExports, EveryEntryPointResolves) {
    for (const char* name : d2xx::entryPointNames)
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    // The window tests' controls.
    for (const char* name : {"KestrovaSim_HoldStream", "KestrovaSim_Quiet", "KestrovaSim_Unplug",
                             "KestrovaSim_UseClock"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    // Nothing of the simulator leaks out under other names (this one is linked in).
    EXPECT_EQ(dlsym(lib.handle, "_ZN8kestrova3sim9faultNameENS0_5FaultE"), nullptr);
}

// The program's connection: count, descriptions, serial by index, open by serial, line
// settings, then a command and its answer through queue length and read.
TEST_F(D2xxExports, FindOpenAndTalk) {
    setenv("KESTROVA_SIM_DEVICES",
           "FT232R USB UART X=X1;FT232R USB UART=EXPORTS1;FT232R USB UART=EXPORTS2", 1);
    std::uint32_t count = 0;
    ASSERT_EQ(lib.fn.listDevices(&count, nullptr, 0x80000000u), d2xx::ok);
    ASSERT_EQ(count, 3u);
    char buffers[5][64];
    char* pointers[6] = {buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], nullptr};
    ASSERT_EQ(lib.fn.listDevices(pointers, &count, 0x20000002u), d2xx::ok);
    EXPECT_STREQ(buffers[0], "FT232R USB UART X");
    EXPECT_EQ(std::memcmp(buffers[1], "FT232R USB UART", 16), 0);
    char serial[16] = {};
    ASSERT_EQ(lib.fn.listDevices(reinterpret_cast<void*>(std::uintptr_t{1}), serial, 0x40000001u),
              d2xx::ok);
    EXPECT_STREQ(serial, "EXPORTS1");

    d2xx::Handle h = nullptr;
    ASSERT_EQ(lib.fn.openEx(serial, 1, &h), d2xx::ok);
    EXPECT_EQ(lib.fn.setBaudRate(h, 115200), d2xx::ok);
    EXPECT_EQ(lib.fn.setDataCharacteristics(h, 8, 0, 0), d2xx::ok);

    send(h, "#BM?IDNF*");
    EXPECT_EQ(readUntil(h, "*\r\n"),
              "#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417*\r\n");
    send(h, "#BM?PRB*");
    EXPECT_EQ(readUntil(h, "*\r\n"), "#BM PRB=EZ-4K-72:12/11/19;V/m:0.20:200.00*\r\n");

    // The stream, at the 40 ms period set in the environment.
    send(h, "#BMSMBSv*");
    const std::string block = readUntil(h, "*\r\n");
    EXPECT_EQ(block.rfind("MES=", 0), 0u) << block;
    EXPECT_NE(block.find("$GPRMC,"), std::string::npos);
    readQueued(h, 300); // two more blocks
    EXPECT_EQ(lib.fn.purge(h, 1), d2xx::ok);
    // Emptied: anything queued now is a block that has come in since, whole.
    const std::string after = readQueued(h, 0);
    EXPECT_TRUE(after.empty() || after.rfind("MES=", 0) == 0) << after;
    send(h, "#BM?MES*");
    EXPECT_NE(readUntil(h, "#BM MES=").find("#BM MES="), std::string::npos);

    EXPECT_EQ(lib.fn.close(h), d2xx::ok);
    EXPECT_EQ(lib.fn.close(h), d2xx::failed);
}

TEST_F(D2xxExports, ListingStaysWithinFiveBuffers) {
    setenv("KESTROVA_SIM_DEVICES", "A=L1;B=L2;C=L3;D=L4;E=L5;FT232R USB UART=L6;FT232R USB UART=L7",
           1);
    std::uint32_t count = 0;
    ASSERT_EQ(lib.fn.listDevices(&count, nullptr, 0x80000000u), d2xx::ok);
    EXPECT_EQ(count, 7u);
    // Five 64-byte buffers in one block with guard bytes after it.
    char block[5 * 64 + 64];
    std::memset(block, '#', sizeof block);
    char* pointers[6];
    for (int i = 0; i < 5; ++i)
        pointers[i] = block + 64 * i;
    pointers[5] = nullptr;
    ASSERT_EQ(lib.fn.listDevices(pointers, &count, 0x20000002u), d2xx::ok);
    EXPECT_EQ(count, 7u);
    EXPECT_STREQ(block + 4 * 64, "E");
    EXPECT_EQ(std::string(block + 5 * 64, 64), std::string(64, '#'));
    // The converters beyond the list can still be asked for by index and opened.
    char serial[16];
    ASSERT_EQ(lib.fn.listDevices(reinterpret_cast<void*>(std::uintptr_t{6}), serial, 0x40000001u),
              d2xx::ok);
    EXPECT_STREQ(serial, "L7");
    d2xx::Handle h = nullptr;
    ASSERT_EQ(lib.fn.openEx(serial, 1, &h), d2xx::ok);
    EXPECT_EQ(lib.fn.close(h), d2xx::ok);
}

TEST_F(D2xxExports, NoConverterAndUnknownSerial) {
    setenv("KESTROVA_SIM_DEVICES", "none", 1);
    std::uint32_t count = 99;
    ASSERT_EQ(lib.fn.listDevices(&count, nullptr, 0x80000000u), d2xx::ok);
    EXPECT_EQ(count, 0u);
    d2xx::Handle h = nullptr;
    char serial[] = "Q47SIM01";
    EXPECT_EQ(lib.fn.openEx(serial, 1, &h), d2xx::noDevice);
    EXPECT_EQ(lib.fn.open(0, &h), d2xx::noDevice);

    // Without the variable: the one default converter.
    unsetenv("KESTROVA_SIM_DEVICES");
    ASSERT_EQ(lib.fn.listDevices(&count, nullptr, 0x80000000u), d2xx::ok);
    EXPECT_EQ(count, 1u);
    char unknown[] = "Q47SIM99";
    EXPECT_EQ(lib.fn.openEx(unknown, 1, &h), d2xx::noDevice);
}

// Options come from the environment when a converter is first opened.
TEST_F(D2xxExports, InstrumentOptionsFromTheEnvironment) {
    setenv("KESTROVA_SIM_DEVICES", "FT232R USB UART=ENVOPTS;FT232R USB UART=GONE", 1);
    setenv("KESTROVA_SIM_PROBE", "EZ-1K-73", 1);
    setenv("KESTROVA_SIM_WIFI_STAYS_ON", "1", 1);
    char serial[] = "ENVOPTS";
    d2xx::Handle h = nullptr;
    const d2xx::Status opened = lib.fn.openEx(serial, 1, &h);
    unsetenv("KESTROVA_SIM_PROBE");
    unsetenv("KESTROVA_SIM_WIFI_STAYS_ON");
    ASSERT_EQ(opened, d2xx::ok);
    send(h, "#BM$MDM0*");
    EXPECT_EQ(readUntil(h, "*\r\n"), "#BM MDM=1*\r\n");
    send(h, "#BM?PRB*");
    EXPECT_EQ(readUntil(h, "*\r\n").substr(0, 16), "#BM PRB=EZ-1K-73");

    // Unplugged at once: every call on its handle fails, and the converter is gone.
    setenv("KESTROVA_SIM_UNPLUG_AFTER", "0", 1);
    char gone[] = "GONE";
    d2xx::Handle g = nullptr;
    const d2xx::Status openedGone = lib.fn.openEx(gone, 1, &g);
    unsetenv("KESTROVA_SIM_UNPLUG_AFTER");
    ASSERT_EQ(openedGone, d2xx::ok);
    std::uint32_t n = 0;
    EXPECT_EQ(lib.fn.getQueueStatus(g, &n), d2xx::ioFailure);
    std::uint32_t count = 99;
    ASSERT_EQ(lib.fn.listDevices(&count, nullptr, 0x80000000u), d2xx::ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(lib.fn.close(g), d2xx::ok);
    EXPECT_EQ(lib.fn.close(h), d2xx::ok);
}

// The test logs named in the environment are kept by the library for the converter opened
// with them: the window tests compare the program's session log with the block log.
TEST_F(D2xxExports, TestLogsFromTheEnvironment) {
    kestrova::test::TempDir dir;
    const std::string commands = dir.file("commands.txt"), blocks = dir.file("blocks.txt");
    setenv("KESTROVA_SIM_DEVICES", "FT232R USB UART=LOGS", 1);
    setenv("KESTROVA_SIM_COMMAND_LOG", commands.c_str(), 1);
    setenv("KESTROVA_SIM_BLOCK_LOG", blocks.c_str(), 1);
    char serial[] = "LOGS";
    d2xx::Handle h = nullptr;
    const d2xx::Status opened = lib.fn.openEx(serial, 1, &h);
    unsetenv("KESTROVA_SIM_COMMAND_LOG");
    unsetenv("KESTROVA_SIM_BLOCK_LOG");
    ASSERT_EQ(opened, d2xx::ok);

    send(h, "#BM?IDNF*");
    readUntil(h, "*\r\n");
    send(h, "#BMSMBSv*");
    std::string received = readUntil(h, "*\r\n");
    send(h, "#BM?MES*");
    received += readUntil(h, "#BM MES=");
    EXPECT_EQ(lib.fn.close(h), d2xx::ok);

    EXPECT_EQ(kestrova::test::readFile(commands), "#BM?IDNF*\n#BMSMBSv*\n#BM?MES*\n");
    // Every block sent before the answer that stopped the stream, and nothing else.
    const std::string log = kestrova::test::readFile(blocks);
    ASSERT_EQ(log.rfind("MES=", 0), 0u) << log;
    EXPECT_EQ(received.substr(0, received.find("#BM MES=")), log);
}
