#include "ReportMaker.h"
#include "DataFolder.h"
#include "FileBytes.h"
#include "LoggedText.h"
#include "LoggedTextParser.h"
#include "SettingsFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QString>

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
    const auto [method, period] = methodAndPeriod(folder);
    EXPECT_NE(method.find("one record every 10\xC2\xA0m driven"), std::string::npos) << method;
    EXPECT_EQ(period.substr(period.size() - 5), " UTC)") << period;

    const auto [unknown, ignored] = methodAndPeriod(QString());
    EXPECT_NE(unknown.find("the sample distance in use is not known"), std::string::npos)
        << unknown;
    dataFolder() = previous;
}

} // namespace
} // namespace kestrova
