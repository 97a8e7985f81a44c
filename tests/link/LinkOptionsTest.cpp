/*
 * Checks how command-line arguments become a LinkOptions and how that chooses the LinkDriver for
 * the port. parse() yields an empty result and an error text for arguments it refuses, so a caller
 * must test the result before using it. driver() then turns the accepted switches into a driver
 * kind and a library or device path.
 */
#include "LinkOptions.h"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(LinkOptions, SwitchesAreReadOnce) {
    QString error;
    auto o = LinkOptions::parse({"/speed", "--port", "/dev/pts/4"}, error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_TRUE(o->speedDisplay);
    EXPECT_EQ(o->portPath, "/dev/pts/4");
    EXPECT_FALSE(o->simulate);

    for (const char* notSpeed : {"/Speed", "/speed ", "speed", "-speed"}) {
        // These near misses are let through without effect, unlike an unknown switch such as
        // --verbose, which makes parse() fail.
        auto p = LinkOptions::parse({notSpeed}, error);
        ASSERT_TRUE(p) << notSpeed;
        EXPECT_FALSE(p->speedDisplay) << notSpeed << ": the switch is exact and case-sensitive";
    }
}

TEST(LinkOptions, BadSwitchesAreRefused) {
    const QStringList wrong[] = {{"--port"},
                                 {"--d2xx"},
                                 {"--simulate", "--port", "/dev/ttyUSB0"},
                                 {"--port", "/dev/a", "--d2xx", "/lib/b.so"},
                                 {"--verbose"},
                                 {"--simulate", "--map-tiles"}};
    for (const QStringList& arguments : wrong) {
        QString error;
        EXPECT_FALSE(LinkOptions::parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(LinkOptions, MapTilesAreTakenForTheRunAlongsideADriver) {
    QString error;
    EXPECT_FALSE(LinkOptions::parse({"--simulate"}, error)->mapTiles) << "the settings decide";
    const struct {
        QStringList arguments;
        QString tiles;
    } cases[] = {
        {{"--map-tiles", "none", "--simulate"}, "none"},
        {{"--simulate", "--map-tiles", "http://127.0.0.1:8080/{z}/{x}/{y}.png"},
         "http://127.0.0.1:8080/{z}/{x}/{y}.png"},
        {{"--map-tiles", "/data/area one.mbtiles"}, "/data/area one.mbtiles"},
    };
    for (const auto& c : cases) {
        const auto o = LinkOptions::parse(c.arguments, error);
        ASSERT_TRUE(o) << error.toStdString();
        // An unset option becomes an empty string here, which equals none of the expected values,
        // so the case fails.
        EXPECT_EQ(o->mapTiles.value_or(QString()), c.tiles);
    }
}

TEST(LinkOptions, DriverFollowsTheSwitches) {
    QString error;
    // The folder passed to driver() matters for the simulator, whose library path is built from
    // it; the --d2xx path below comes through unchanged although /x is passed.
    LinkDriver sim = LinkOptions::parse({"--simulate"}, error)->driver("/opt/kestrova");
    EXPECT_EQ(sim.kind, LinkDriver::Kind::D2xxLibrary);
    EXPECT_EQ(sim.libraryPath, "/opt/kestrova/" + LinkOptions::simulatorLibraryName());

    LinkDriver d2xx =
        LinkOptions::parse({"--d2xx", "/usr/lib/libftd2xx.so.1"}, error)->driver("/x");
    EXPECT_EQ(d2xx.kind, LinkDriver::Kind::D2xxLibrary);
    EXPECT_EQ(d2xx.libraryPath, "/usr/lib/libftd2xx.so.1");

    LinkDriver port = LinkOptions::parse({"--port", "/dev/pts/7"}, error)->driver("/x");
    EXPECT_EQ(port.kind, LinkDriver::Kind::SerialDevice);
    EXPECT_EQ(port.devicePath, "/dev/pts/7");

#if !defined(_WIN32)
    // Without switches the kind is still a serial device, and the empty path shows that no device
    // was named.
    LinkDriver plain = LinkOptions::parse({}, error)->driver("/x");
    EXPECT_EQ(plain.kind, LinkDriver::Kind::SerialDevice);
    EXPECT_TRUE(plain.devicePath.isEmpty());
#endif
}
