#include "ReportMaker.h"
#include "DataFolder.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "LoggedTextParser.h"
#include "SettingsFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>

namespace kestrova {
namespace {

using test::TempDir;

// The report as the windows make it: the sample distance the settings file in the data
// folder holds, or none without one; the times in the desktop's zone beside UTC.
TEST(ReportMaker, SampleDistanceFromTheSettingsAndLocalTimes) {
    const LoggedTrack track =
        fromText(test::probeAnswer + test::blockLine(test::rmcAt("4530.0000", "00915.0000")) +
                 test::blockLine(test::rmcAt("4530.1000", "00915.1000")));
    TempDir dir;
    const QString previous = dataFolder();
    const auto methodAndPeriod = [&](const QString& folder) {
        dataFolder() = folder;
        const std::string path = dir.file("report.html");
        EXPECT_TRUE(makeReport(path, track, surveyStatistics(track, {2, 1, 1, 1}),
                               ReportLanguage::English));
        pugi::xml_document page;
        EXPECT_TRUE(page.load_string(test::readFile(path).c_str()));
        const auto fact = [&](const char* row) {
            return std::string(
                page.select_node((std::string("//tr[@class='") + row + "']/td").c_str())
                    .node()
                    .text()
                    .get());
        };
        return std::make_pair(fact("method"), fact("period"));
    };

    SampleDistanceSetting setting = defaultSampleDistance();
    setting.sampleDistance = 10.0f;
    setting.distanceChoice = 1;
    const QString folder = QString::fromStdString(dir.path().string());
    writeSettingsFile(folder + QStringLiteral("/KestrovaInit.ini"), setting);
    // The desktop's zone as TZ names it: Rome's beside UTC; a zone at UTC's offset gives the
    // times in UTC alone.
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Rome");
    const auto [method, period] = methodAndPeriod(folder);
    qputenv("TZ", "UTC");
    const auto [sameMethod, utcPeriod] = methodAndPeriod(folder);
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    EXPECT_NE(method.find("one record every 10\xC2\xA0m driven"), std::string::npos) << method;
    EXPECT_EQ(period, "2020-03-05 10:07:03 CET (09:07:03 UTC) \xE2\x80\x93 "
                      "2020-03-05 10:07:03 CET (09:07:03 UTC)");
    EXPECT_EQ(utcPeriod, "2020-03-05 09:07:03 \xE2\x80\x93 2020-03-05 09:07:03 UTC");

    const auto [unknown, ignored] = methodAndPeriod(QString());
    EXPECT_NE(unknown.find("the sample distance in use is not known"), std::string::npos)
        << unknown;
    dataFolder() = previous;
}

} // namespace
} // namespace kestrova
