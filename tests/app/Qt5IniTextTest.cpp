#include "Qt5IniText.h"
#include "FileBytes.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "window/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cmath>

using namespace kestrova;
using kestrova::test::readFile;
using kestrova::test::TempDir;
using kestrova::test::writeFile;

namespace {

// Values as Qt 5 writes them into an INI file, worked out from its rules: a float as a Qt
// 4.0 variant stream (type 135, four big-endian bytes), characters above 126 and control
// characters as \x escapes with a hex digit right after one escaped as well, quotes around
// a value holding ';', ',' or '=' or starting or ending in a space, '@' doubled in front.
struct Case {
    const char* name;
    QVariant value;
    QByteArray text;
};

const Case cases[] = {
    {"float", QVariant(5.0f), "@Variant(\\0\\0\\0\\x87@\\xa0\\0\\0)"},
    {"float_fraction", QVariant(7.5f), "@Variant(\\0\\0\\0\\x87@\\xf0\\0\\0)"},
    // 0x43 'C' follows an escape and is a hex digit.
    {"float_digit_after_escape", QVariant(200.0f), "@Variant(\\0\\0\\0\\x87\\x43H\\0\\0)"},
    // 0x3d '=' among the bytes: quoted.
    {"float_with_equals", QVariant(0.1f), "\"@Variant(\\0\\0\\0\\x87=\\xcc\\xcc\\xcd)\""},
    {"int", QVariant(3569), "3569"},
    {"bool", QVariant(true), "true"},
    {"ascii", QVariant(QStringLiteral("V/m")), "V/m"},
    {"micro", QVariant(QStringLiteral("\u00b5T")), "\\xb5T"},
    {"micro_then_hex_letter",
     QVariant(QStringLiteral("\u00b5"
                             "A/m")),
     "\\xb5\\x41/m"},
    {"beyond_latin1", QVariant(QStringLiteral("\u20ac1")), "\\x20ac\\x31"},
    {"comma", QVariant(QStringLiteral("a,b")), "\"a,b\""},
    {"outer_space", QVariant(QStringLiteral(" x")), "\" x\""},
    {"at_sign", QVariant(QStringLiteral("@home")), "@@home"},
    {"quote_backslash_tab", QVariant(QStringLiteral("a\"b\\c\td")), "a\\\"b\\\\c\\td"},
};

QString pathIn(const TempDir& dir, const char* name) {
    return QString::fromStdString(dir.file(name));
}

} // namespace

// Whichever Qt the program is built with, a value reaches the file as Qt 5 wrote it: with
// Qt 5 the settings class itself writes these bytes (so the table is checked against it),
// with Qt 6 the rewrite after each sync does.
TEST(Qt5IniText, ValuesReachTheFileAsQt5WroteThem) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qt5IniValueText(c.value), c.text);

        TempDir dir;
        const QString path = pathIn(dir, "values.ini");
        {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QStringLiteral("key"), c.value);
            syncInQt5Form(settings);
        }
        EXPECT_EQ(readFile(path.toStdString()), "[General]\nkey=" + c.text.toStdString() + "\n");

        // And reads back as the value written.
        QSettings back(path, QSettings::IniFormat);
        const QVariant read = back.value(QStringLiteral("key"));
        if (c.value.userType() == QMetaType::Float)
            EXPECT_EQ(read.toFloat(), c.value.toFloat());
        else
            EXPECT_EQ(read.toString(), c.value.toString());
    }
}

TEST(Qt5IniText, OtherTypesAreLeftToTheSettingsClass) {
    EXPECT_TRUE(qt5IniValueText(QVariant(2.5)).isEmpty());
    EXPECT_TRUE(qt5IniValueText(QVariant(QByteArray("x"))).isEmpty());
    EXPECT_TRUE(qt5IniValueText(QVariant()).isEmpty());
}

// A whole limits file, byte for byte as the Qt 5 builds have always written it, and a
// rewrite that touches only [General] keys it knows, keeping other sections and lines.
TEST(Qt5IniText, LimitsFileHasTheBytesOfEveryBuild) {
    TempDir dir;
    const QString path = pathIn(dir, "ZMR-Q470-00.ini");
    AlarmLimits limits = defaultLimits(2, 4, QStringLiteral("\u00b5T"));
    limits.wbLimit = 7.5f;
    writeLimitsFile(path, limits);
    EXPECT_EQ(readFile(path.toStdString()), "[General]\n"
                                            "BandNumber=4\n"
                                            "CheckCode=3569\n"
                                            "E2Limit=@Variant(\\0\\0\\0\\x87\\x43H\\0\\0)\n"
                                            "E2LimitU=\\xb5T\n"
                                            "E3Limit=@Variant(\\0\\0\\0\\x87\\x43H\\0\\0)\n"
                                            "E3LimitU=\\xb5T\n"
                                            "E4Limit=@Variant(\\0\\0\\0\\x87\\x43H\\0\\0)\n"
                                            "E4LimitU=\\xb5T\n"
                                            "IsAlarmEnabled=false\n"
                                            "ProbeIndexType=2\n"
                                            "WbLimit=@Variant(\\0\\0\\0\\x87@\\xf0\\0\\0)\n"
                                            "WbLimitU=\\xb5T\n");
    EXPECT_EQ(readLimitsFile(path).wbUnit, QStringLiteral("\u00b5T"));

    writeFile(path.toStdString(), "[General]\nkey=1.5\n\n[Other]\nkey=keep me\n");
    ASSERT_TRUE(rewriteInQt5Form(path, {{QStringLiteral("key"), QVariant(5.0f)}}));
    EXPECT_EQ(readFile(path.toStdString()),
              "[General]\nkey=@Variant(\\0\\0\\0\\x87@\\xa0\\0\\0)\n\n[Other]\nkey=keep me\n");
    EXPECT_FALSE(rewriteInQt5Form(pathIn(dir, "missing.ini"), {}));
}
