#include "SurveyReport.h"
#include "DumpBuilder.h"
#include "FileBytes.h"
#include "LoggedTextParser.h"
#include "MemoryDump.h"
#include "StrictXml.h"
#include "SurveyTracks.h"
#include "TempDir.h"
#include "TileGrid.h"
#include "TrackFixtures.h"

#include <gtest/gtest.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestrova {
namespace {

using test::coordinate;
using test::mixedTrack;
using test::readFile;
using test::record;
using test::recordTime;
using test::TempDir;

const std::array<float, channelSlots> limits = {2.0f, 1.0f, 1.0f, 1.0f};
const std::string overMark = "\xE2\x96\xB2 "; // "▲ "
const std::string nbsp = "\xC2\xA0";

// The written report read back as XML, asked with XPath: h is XHTML, s is SVG.
class Page {
public:
    explicit Page(const std::string& bytes)
        : doc_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "report.html", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_HUGE)) {
        if (!doc_)
            return;
        context_ = xmlXPathNewContext(doc_);
        xmlXPathRegisterNs(context_, BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
        xmlXPathRegisterNs(context_, BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    }
    ~Page() {
        if (context_)
            xmlXPathFreeContext(context_);
        if (doc_)
            xmlFreeDoc(doc_);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool parsed() const { return doc_ != nullptr; }

    // The string value of the expression, whitespace at both ends removed.
    std::string text(const std::string& xpath) const {
        xmlXPathObjectPtr result = evaluate("string(" + xpath + ")");
        std::string s = result && result->stringval ? (const char*)result->stringval : "";
        xmlXPathFreeObject(result);
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        while (!s.empty() && blank(s.back()))
            s.pop_back();
        s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
        return s;
    }

    std::size_t count(const std::string& xpath) const {
        xmlXPathObjectPtr result = evaluate("count(" + xpath + ")");
        const double n = result ? result->floatval : -1.0;
        xmlXPathFreeObject(result);
        return static_cast<std::size_t>(n);
    }

    std::vector<std::string> texts(const std::string& xpath) const {
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= count(xpath); ++i)
            out.push_back(text("(" + xpath + ")[" + std::to_string(i) + "]"));
        return out;
    }

    // The text of the statistics table's cell of a row (by class) and band (from 0).
    std::string statistic(const std::string& row, int band) const {
        return text(statisticCell(row, band));
    }
    bool marked(const std::string& row, int band) const {
        return text(statisticCell(row, band) + "/@class") == "over";
    }
    std::string fact(const std::string& row) const {
        return text("//h:table[@id='facts']//h:tr[@class='" + row + "']/h:td");
    }

private:
    static std::string statisticCell(const std::string& row, int band) {
        return "//h:table[@id='statistics']/h:tbody/h:tr[@class='" + row + "']/h:td[" +
               std::to_string(band + 1) + "]";
    }

    xmlXPathObjectPtr evaluate(const std::string& xpath) const {
        return context_ ? xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context_) : nullptr;
    }

    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr context_ = nullptr;
};

// Two bands, two segments with a pause between, 0.01 degrees (1111.95 m) north from record
// to record. Wideband against a limit of 2: 1, 2 (at the limit), 0.5, 3.5; the second band
// against 1: 0.2, 0.4, 1 (at the limit, opening the second segment), 0.2.
LoggedTrack handTrack() {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;
    const std::array<std::array<float, channelSlots>, 4> values = {
        {{1.0f, 0.2f, 0, 0}, {2.0f, 0.4f, 0, 0}, {0.5f, 1.0f, 0, 0}, {3.5f, 0.2f, 0, 0}}};
    const RecordTime times[] = {recordTime(9, 7, 3.2f), recordTime(9, 7, 4.0f),
                                recordTime(10, 7, 0.0f), recordTime(10, 10, 5.9f)};
    for (int k = 0; k < 4; ++k) {
        if (k == 2)
            track.records.push_back(MeasurementRecord::makePauseMarker());
        MeasurementRecord r = record(values[k]);
        r.latitude = coordinate(45, 30.0 + 0.6 * k, North);
        r.segmentStart = k == 0 || k == 2;
        r.gpsTime = times[k];
        track.records.push_back(r);
    }
    return track;
}

// One record in the western hemisphere.
LoggedTrack oneRecordTrack() {
    LoggedTrack track;
    track.probeName = "HZ-1K-71";
    track.channelCount = 4;
    MeasurementRecord r = record({0.75f, 0.03f, 0.0012f, 5.0f}, AmperePerMetre);
    r.segmentStart = true;
    r.latitude = coordinate(40, 42.6, North);
    r.longitude = coordinate(74, 0.3, West);
    r.gpsTime = recordTime(23, 59, 59.0f);
    track.records.push_back(r);
    return track;
}

std::string report(const LoggedTrack& track, ReportLanguage language = ReportLanguage::English,
                   int mapBand = 0) {
    TempDir dir;
    const std::string path = dir.file("report.html");
    EXPECT_TRUE(exportReport(path, track, surveyStatistics(track, limits), language, mapBand));
    return readFile(path);
}

// Fails where the page would make a browser fetch anything, or run anything: the only
// links allowed are those that open a position in a web map when clicked.
::testing::AssertionResult fetchesNothing(const std::string& html) {
    std::string lower = html;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* fetching : {"src=", "url(", "@import", "<link", "<script", "<img", "<iframe",
                                 "<object", "<embed", "<use", "xlink:", "javascript:"}) {
        const std::size_t at = lower.find(fetching);
        if (at != std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << fetching << "\" in " << html.substr(at > 40 ? at - 40 : 0, 120);
    }
    // Besides those, only a base map's tiles, embedded whole as data.
    const std::string webMap = "href=\"https://www.openstreetmap.org/?mlat=";
    const std::string png = "href=\"data:image/png;base64,";
    const std::string jpeg = "href=\"data:image/jpeg;base64,";
    for (std::size_t at = lower.find("href"); at != std::string::npos;
         at = lower.find("href", at + 1)) {
        if (html.compare(at, webMap.size(), webMap) != 0 &&
            html.compare(at, png.size(), png) != 0 && html.compare(at, jpeg.size(), jpeg) != 0)
            return ::testing::AssertionFailure() << "a link elsewhere: " << html.substr(at, 100);
    }
    return ::testing::AssertionSuccess();
}

TEST(SurveyReportContent, TheFactsOfAHandCheckedSurvey) {
    const Page page(report(handTrack()));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.text("/h:html/@lang"), "en");
    EXPECT_EQ(page.text("//h:h1"), "Field survey report");
    EXPECT_EQ(page.fact("probe"), "EZ-4K-72");
    EXPECT_EQ(page.fact("unit"), "V/m");
    // The seconds are cut, as everywhere else times are shown.
    EXPECT_EQ(page.fact("period"), "2020-03-05 09:07:03 \xE2\x80\x93 2020-03-05 10:10:05 UTC");
    EXPECT_EQ(page.fact("duration"), "1:03:02");
    // Two steps of 1111.95 m; the gap over the pause is not driven.
    EXPECT_EQ(page.fact("distance"), "2.22" + nbsp + "km");
    EXPECT_EQ(page.fact("records"), "4");
    EXPECT_EQ(page.fact("segments"), "2");
}

TEST(SurveyReportContent, BandStatisticsWithTheValuesAtOrAboveTheLimitMarked) {
    const Page page(report(handTrack()));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.texts("//h:table[@id='statistics']/h:thead//h:th[@scope='col']"),
              (std::vector<std::string>{"WIDEBAND", "UMTS 2140"}));
    struct Row {
        const char* row;
        std::string wideband, umts;
        bool widebandMarked, umtsMarked;
    };
    const Row rows[] = {
        {"limit", "2.00", "1.00", false, false},
        {"count", "4", "4", false, false},
        {"non-finite", "0", "0", false, false},
        {"min", "0.50", "0.20", false, false},
        {"max", "3.50", "1.00", true, true}, // 1.00: at the limit is marked
        {"max-time", "2020-03-05 10:10:05", "2020-03-05 10:07:00", false, false},
        {"mean", "1.75", "0.45", false, false},
        {"rms", "2.09", "0.56", true, false}, // sqrt(17.5 / 4) reaches 2
        {"median", "1.00", "0.20", false, false},
        {"p95", "3.50", "1.00", true, true},
        {"at-limit", "2", "1", false, false},
        {"at-limit-share", "50.0" + nbsp + "%", "25.0" + nbsp + "%", false, false},
        // The value at the limit opens a segment: no distance leads to it.
        {"at-limit-distance", "2.22" + nbsp + "km", "0.00" + nbsp + "km", false, false},
    };
    for (const Row& r : rows) {
        const std::string wideband = (r.widebandMarked ? overMark : "") + r.wideband;
        const std::string umts = (r.umtsMarked ? overMark : "") + r.umts;
        EXPECT_EQ(page.statistic(r.row, 0), wideband) << r.row;
        EXPECT_EQ(page.statistic(r.row, 1), umts) << r.row;
        EXPECT_EQ(page.marked(r.row, 0), r.widebandMarked) << r.row;
        EXPECT_EQ(page.marked(r.row, 1), r.umtsMarked) << r.row;
    }
    EXPECT_EQ(page.statistic("max-position", 0),
              "45.53000\xC2\xB0" + nbsp + "N, 9.25000\xC2\xB0" + nbsp + "E");
    EXPECT_EQ(page.text("//h:tr[@class='max-position']/h:td[1]/h:a/@href"),
              "https://www.openstreetmap.org/?mlat=45.53000&mlon=9.25000#map=17/45.53000/9.25000");
}

TEST(SurveyReportContent, ItalianTextsNumbersAndDates) {
    const std::string html = report(handTrack(), ReportLanguage::Italian);
    const Page page(html);
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.text("/h:html/@lang"), "it");
    EXPECT_EQ(page.text("//h:h1"), "Rapporto di rilevamento del campo");
    EXPECT_EQ(page.text("//h:table[@id='facts']//h:tr[@class='unit']/h:th"),
              "Unit\xC3\xA0 di misura");
    EXPECT_EQ(page.fact("period"), "05/03/2020 09:07:03 \xE2\x80\x93 05/03/2020 10:10:05 UTC");
    EXPECT_EQ(page.fact("distance"), "2,22" + nbsp + "km");
    EXPECT_EQ(page.text("//h:tr[@class='median']/h:th"), "Mediana");
    EXPECT_EQ(page.statistic("rms", 0), overMark + "2,09");
    EXPECT_EQ(page.statistic("at-limit-share", 1), "25,0" + nbsp + "%");
    EXPECT_EQ(page.statistic("max-time", 1), "05/03/2020 10:07:00");
    // The link keeps the decimal point the web map reads; the text takes the comma.
    EXPECT_EQ(page.text("//h:tr[@class='max-position']/h:td[1]/h:a/@href"),
              "https://www.openstreetmap.org/?mlat=45.53000&mlon=9.25000#map=17/45.53000/9.25000");
    EXPECT_EQ(page.text("//h:tr[@class='max-position']/h:td[1]/h:a"),
              "45,53000\xC2\xB0" + nbsp + "N, 9,25000\xC2\xB0" + nbsp + "E");
    EXPECT_EQ(page.text("//h:h2[last()]"), "Le dieci misure pi\xC3\xB9 alte di WIDEBAND");
    for (const char* english : {"Records", "Distance", "Maximum", "Range", "limit "})
        EXPECT_EQ(html.find(english), std::string::npos) << english;
}

TEST(SurveyReportContent, OneRecordInTheWestAndSmallValues) {
    for (ReportLanguage language : {ReportLanguage::English, ReportLanguage::Italian}) {
        const bool english = language == ReportLanguage::English;
        const Page page(report(oneRecordTrack(), language));
        ASSERT_TRUE(page.parsed());
        EXPECT_EQ(page.fact("unit"), "A/m");
        EXPECT_EQ(page.fact("duration"), "0:00:00");
        EXPECT_EQ(page.fact("distance"), english ? "0.00" + nbsp + "km" : "0,00" + nbsp + "km");
        EXPECT_EQ(page.text("//h:table[@id='highest']//h:td[3]"),
                  english ? "40.71000\xC2\xB0" + nbsp + "N, 74.00500\xC2\xB0" + nbsp + "W"
                          : "40,71000\xC2\xB0" + nbsp + "N, 74,00500\xC2\xB0" + nbsp + "O");
        EXPECT_EQ(page.text("//h:table[@id='highest']//h:td[3]/h:a/@href"),
                  "https://www.openstreetmap.org/?mlat=40.71000&mlon=-74.00500"
                  "#map=17/40.71000/-74.00500");
        // Two decimals, unless they would show a field as nothing at all.
        EXPECT_EQ(page.statistic("max", 1), english ? "0.03" : "0,03");
        EXPECT_EQ(page.statistic("max", 2), english ? "0.0012" : "0,0012");
        EXPECT_EQ(page.statistic("max", 3), overMark + (english ? "5.00" : "5,00"));
        // No point: the one record opens the route, which the maps draw no point for (the
        // legend counts none either); the start ring marks its place. A chart by record
        // number: a route of one place has no length.
        EXPECT_EQ(page.count("//s:svg[contains(@class,'map')]/s:g[@class='points']//s:circle"), 0u);
        EXPECT_EQ(page.count("//s:svg[contains(@class,'map')]//s:circle[@class='start']"), 1u);
        EXPECT_EQ(page.count("//s:svg[contains(@class,'level')]"), 4u);
        EXPECT_EQ(page.text("(//s:svg[contains(@class,'level')])[1]/s:text[@class='axis']"),
                  english ? "Record number" : "Numero di misura");
    }
}

TEST(SurveyReportContent, AnEmptyTrackSaysSoInEverySection) {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 4;
    const Page page(report(track));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.fact("records"), "0");
    EXPECT_EQ(page.fact("period"), "\xE2\x80\x94");
    EXPECT_EQ(page.fact("duration"), "\xE2\x80\x94");
    EXPECT_EQ(page.fact("unit"), "\xE2\x80\x94");
    EXPECT_EQ(page.statistic("count", 3), "0");
    EXPECT_EQ(page.statistic("max", 0), "\xE2\x80\x94");
    EXPECT_FALSE(page.marked("max", 0));
    EXPECT_EQ(page.count("//s:svg[contains(@class,'map') or contains(@class,'level')]"), 0u);
    EXPECT_EQ(page.texts("//h:p[@class='empty']"), (std::vector<std::string>(3, "No records.")));
    EXPECT_EQ(page.count("//h:table[@id='highest']"), 0u);
}

TEST(SurveyReportContent, TheTenHighestWidebandRecordsTheEarlierFirstOnATie) {
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 2;
    for (int i = 0; i < 25; ++i) {
        MeasurementRecord r = record({float(i % 12), i == 22 ? 1.0f : 0.0f, 0, 0});
        r.segmentStart = i == 0;
        r.latitude = coordinate(45, 30.0 + 0.01 * i, North);
        r.gpsTime = recordTime(10, 0, float(i));
        track.records.push_back(r);
    }
    const Page page(report(track));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.texts("//h:table[@id='highest']/h:tbody/h:tr/h:td[2]"),
              (std::vector<std::string>{"2020-03-05 10:00:11", "2020-03-05 10:00:23",
                                        "2020-03-05 10:00:10", "2020-03-05 10:00:22",
                                        "2020-03-05 10:00:09", "2020-03-05 10:00:21",
                                        "2020-03-05 10:00:08", "2020-03-05 10:00:20",
                                        "2020-03-05 10:00:07", "2020-03-05 10:00:19"}));
    std::vector<std::string> wideband;
    for (const char* value : {"11", "11", "10", "10", "9", "9", "8", "8", "7", "7"})
        wideband.push_back(overMark + value + ".00");
    EXPECT_EQ(page.texts("//h:table[@id='highest']/h:tbody/h:tr/h:td[4]"), wideband);
    // Every band's value, marked against its own limit (1 for the second band).
    EXPECT_EQ(page.text("//h:table[@id='highest']/h:tbody/h:tr[4]/h:td[5]"), overMark + "1.00");
    EXPECT_EQ(page.text("//h:table[@id='highest']/h:tbody/h:tr[3]/h:td[5]"), "0.00");
}

TEST(SurveyReportPictures, MapPointsInTheColoursOfTheChosenBandsRanges) {
    struct Case {
        int mapBand;
        const char* legend;
        std::vector<std::string> fills; // of the point groups, drawn in this order
    };
    // The records that open the two segments (the first and the third) begin lines of the
    // route and are no points, as on the KML map and in the legend's counts: two points are
    // drawn, the second and the fourth record. Limit 2: 2 in (1, 2], 3.5 above; a band out of
    // range falls back to the wideband.
    const std::vector<std::string> wideband = {"#ff4500", "#ff0000"};
    const Case cases[] = {
        {0, "Ranges of WIDEBAND", wideband},
        {-1, "Ranges of WIDEBAND", wideband},
        {2, "Ranges of WIDEBAND", wideband},
        // Limit 1: 0.2 (as a float just above 0.2) in (0.2, 0.35], 0.4 in (0.35, 0.5].
        {1, "Ranges of UMTS 2140", {"#ffdf00", "#ffa500"}},
    };
    for (const Case& c : cases) {
        const Page page(report(handTrack(), ReportLanguage::English, c.mapBand));
        ASSERT_TRUE(page.parsed());
        const std::string points = "//s:svg[contains(@class,'map')]/s:g[@class='points']";
        EXPECT_EQ(page.count(points + "//s:circle"), 2u) << c.mapBand;
        EXPECT_EQ(page.texts(points + "/s:g/@fill"), c.fills) << c.mapBand;
        EXPECT_EQ(page.text("//h:table[@class='legend']/h:thead//h:th[2]"), c.legend);
        // Highest range first, with the statistics' counts; start and end last.
        const std::vector<std::string> ranges =
            page.texts("//h:table[@class='legend']//h:tr[@class='range']/h:td[2]");
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front(), c.mapBand == 1 ? "[X > 1 V/m]" : "[X > 2 V/m]");
        EXPECT_EQ(ranges.back(), "[0 V/m < X \xE2\x89\xA4 0.15 V/m]");
    }
}

TEST(SurveyReportPictures, LevelChartsDrawTheLimitOrSayItIsAbove) {
    // 3.5 against 2 and 1 against 1: both lines drawn, by distance; the values at or above
    // the limit get a dot of their own.
    const Page page(report(handTrack()));
    ASSERT_TRUE(page.parsed());
    const std::string charts = "//s:svg[contains(@class,'level')]";
    EXPECT_EQ(page.count(charts), 2u);
    EXPECT_EQ(page.count(charts + "/s:path[@class='limit']"), 2u);
    EXPECT_EQ(page.texts(charts + "/s:text[@class='limit-label']"),
              (std::vector<std::string>{"limit 2.00" + nbsp + "V/m", "limit 1.00" + nbsp + "V/m"}));
    EXPECT_EQ(page.text("(" + charts + ")[1]/s:text[@class='axis']"),
              "Distance along the route (km)");
    EXPECT_EQ(page.count("(" + charts + ")[1]/s:g[@class='dots']/s:circle[@fill='#c0392b']"), 2u);
    EXPECT_EQ(page.count("(" + charts + ")[2]/s:g[@class='dots']/s:circle[@fill='#c0392b']"), 1u);
    EXPECT_EQ(page.count("(" + charts + ")[1]/s:g[@class='dots']/s:circle"), 4u);

    // Values far below the limit keep the chart's height; the limit is named above it.
    LoggedTrack low = handTrack();
    for (MeasurementRecord& r : low.records)
        r.values = {0.3f, 0.1f, 0.0f, 0.0f};
    const Page lowPage(report(low, ReportLanguage::Italian));
    ASSERT_TRUE(lowPage.parsed());
    EXPECT_EQ(lowPage.count(charts + "/s:path[@class='limit']"), 0u);
    EXPECT_EQ(lowPage.text("(" + charts + ")[1]/s:text[@class='limit-label']"),
              "limite 2,00" + nbsp + "V/m, sopra il grafico");
}

TEST(SurveyReportPictures, RecordsPerRangeAsBars) {
    const LoggedTrack track = handTrack();
    const SurveyStatistics statistics = surveyStatistics(track, limits);
    TempDir dir;
    ASSERT_TRUE(exportReport(dir.file("r.html"), track, statistics, ReportLanguage::English));
    const Page page(readFile(dir.file("r.html")));
    ASSERT_TRUE(page.parsed());
    ASSERT_EQ(page.count("//s:svg[contains(@class,'ranges')]"), 2u);
    for (std::size_t b = 0; b < 2; ++b) {
        const std::string chart =
            "(//s:svg[contains(@class,'ranges')])[" + std::to_string(b + 1) + "]";
        const auto& ranges = statistics.bands[b].ranges;
        ASSERT_EQ(page.count(chart + "/s:rect[@class='bar']"), ranges.size());
        // Highest range on top: the labels are the folder names in reverse.
        std::vector<std::string> labels;
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            labels.push_back(it->folder);
        std::vector<std::string> texts = page.texts(chart + "/s:text");
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < texts.size(); i += 2)
            shown.push_back(texts[i]);
        EXPECT_EQ(shown, labels);
    }
    // The wideband: the ranges hold the two records that open no segment, 2 (in (1, 2])
    // and 3.5 (above 2).
    const std::string wideband = "(//s:svg[contains(@class,'ranges')])[1]";
    EXPECT_EQ(page.text(wideband + "/s:text[2]"), "1 (50.0" + nbsp + "%)");
    EXPECT_EQ(page.text(wideband + "/s:text[4]"), "1 (50.0" + nbsp + "%)");
    EXPECT_EQ(page.text(wideband + "/s:text[6]"), "0 (0.0" + nbsp + "%)");
    EXPECT_EQ(page.text(wideband + "/s:rect[1]/@fill"), "#ff0000");
}

// Markup every reader takes: strict XML, nothing fetched, outside text escaped, the same
// bytes for the same input.
TEST(SurveyReportMarkup, EveryReportIsSelfContainedXml) {
    LoggedTrack empty;
    empty.channelCount = 4;
    LoggedTrack nasty = mixedTrack(600, "E<&\"'>\x01\xff script");
    nasty.bandNames[1] = "<b>&amp;";
    const std::pair<const char*, LoggedTrack> tracks[] = {
        {"empty", empty},       {"one record", oneRecordTrack()},
        {"hand", handTrack()},  {"mixed", mixedTrack(3000, "HZ-1K-71")},
        {"nasty names", nasty},
    };
    for (const auto& [name, track] : tracks) {
        for (ReportLanguage language : {ReportLanguage::English, ReportLanguage::Italian}) {
            TempDir dir;
            const SurveyStatistics statistics = surveyStatistics(track, limits);
            ASSERT_TRUE(exportReport(dir.file("a.html"), track, statistics, language)) << name;
            ASSERT_TRUE(exportReport(dir.file("b.html"), track, statistics, language)) << name;
            const std::string html = readFile(dir.file("a.html"));
            EXPECT_EQ(html, readFile(dir.file("b.html"))) << name;
            EXPECT_EQ(test::xmlProblem(html), "") << name;
            EXPECT_TRUE(fetchesNothing(html)) << name;
            EXPECT_EQ(
                html.rfind("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"", 0), 0u)
                << name;
            EXPECT_NE(html.find("<meta charset=\"utf-8\"/>"), std::string::npos) << name;
            EXPECT_NE(html.find("@page { size: A4; margin: 15mm; }"), std::string::npos) << name;
        }
    }
    const Page page(report(nasty));
    ASSERT_TRUE(page.parsed());
    // As text, never as markup: a control and a byte that is no UTF-8 become U+FFFD.
    EXPECT_EQ(page.fact("probe"), "E<&\"'>\xEF\xBF\xBD\xEF\xBF\xBD script");
    EXPECT_EQ(page.text("//h:table[@id='statistics']//h:th[@scope='col'][2]"), "<b>&amp;");
    EXPECT_EQ(page.count("//h:b[.='&amp;']"), 0u);
}

// A week of logging once a second: pictures thinned to a bounded number of points, the
// one spike above the limit still drawn, and a file of a few megabytes at most.
TEST(SurveyReportLarge, AWeekAtOneRecordASecondStaysSmallAndKeepsItsSpike) {
    constexpr std::size_t count = 600000, spike = 345678;
    LoggedTrack track;
    track.probeName = "EZ-4K-72";
    track.channelCount = 4;
    track.records.reserve(count + count / 3600 + 1);
    MeasurementRecord r = record({0, 0, 0, 0});
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && i % 3600 == 0)
            track.records.push_back(MeasurementRecord::makePauseMarker());
        const double t = double(i);
        r.segmentStart = i % 3600 == 0;
        r.latitude = fromDecimalDegrees(45.5 + 0.08 * std::sin(t * 0.00011), false);
        r.longitude = fromDecimalDegrees(9.2 + 0.12 * std::sin(t * 0.00007 + 1.0), true);
        const float base = 0.4f + 0.3f * float(std::sin(t * 0.01));
        r.values = {base, base / 2, base / 3, base / 4};
        if (i == spike)
            r.values[0] = 50.0f;
        r.gpsTime = recordTime(int(i / 3600 % 24), int(i / 60 % 60), float(i % 60));
        r.gpsTime.day = 1 + int(i / 86400);
        track.records.push_back(r);
    }
    TempDir dir;
    const std::string path = dir.file("week.html");
    ASSERT_TRUE(
        exportReport(path, track, surveyStatistics(track, limits), ReportLanguage::English));
    track = LoggedTrack();
    EXPECT_LT(std::filesystem::file_size(path), 5u * 1000 * 1000);
    const std::string html = readFile(path);
    EXPECT_TRUE(fetchesNothing(html));
    const Page page(html);
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.fact("records"), "600000");
    EXPECT_EQ(page.fact("duration"), "6 d 22:39:59");

    const std::string points = "//s:svg[contains(@class,'map')]/s:g[@class='points']";
    EXPECT_LE(page.count(points + "//s:circle"), reportMapPoints);
    EXPECT_GT(page.count(points + "//s:circle"), 100u);
    // Only the spike is above the wideband limit, and it is drawn last, on top.
    EXPECT_EQ(page.count(points + "/s:g[@fill='#ff0000']/s:circle"), 1u);
    EXPECT_EQ(page.text(points + "/s:g[last()]/@fill"), "#ff0000");

    const std::string charts = "//s:svg[contains(@class,'level')]";
    ASSERT_EQ(page.count(charts), 4u);
    for (std::size_t b = 1; b <= 4; ++b) {
        const std::string line =
            page.text("(" + charts + ")[" + std::to_string(b) + "]/s:polyline/@points");
        EXPECT_LE(std::count(line.begin(), line.end(), ' ') + 1, long(2 * reportChartColumns));
    }
    EXPECT_EQ(page.count("(" + charts + ")[1]/s:g[@class='dots']/s:circle"), 1u);
    EXPECT_EQ(page.text("//h:table[@id='highest']/h:tbody/h:tr[1]/h:td[4]"), overMark + "50.00");
    EXPECT_NE(html.find("each column of a chart shows the lowest and the highest"),
              std::string::npos);
}

// One band, one segment, 0.01 degrees north from record to record.
LoggedTrack wideband(const std::vector<float>& values) {
    LoggedTrack track;
    track.probeName = "EZ-1K-73";
    track.channelCount = 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        MeasurementRecord r = record({values[i], 0, 0, 0});
        r.latitude = fromDecimalDegrees(45.5 + 0.01 * double(i), false);
        r.segmentStart = i == 0;
        r.gpsTime = recordTime(9, 0, float(i));
        track.records.push_back(r);
    }
    return track;
}

// What the report shows of values that are huge or no number at all: it is written whole
// (before, two values of -1e16 sent the chart's axis loop on for ever), each band has its
// chart or a note saying why not, and the statistics count the finite values alone.
TEST(SurveyReportHostile, EachBandHasItsChartOrANoteSayingWhyNot) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<std::string> yLabels; // empty: no chart
        const char* note;                 // in place of the chart
        const char *count, *nonFinite;
        std::string max;
    };
    const Case cases[] = {
        {"two records of -1e16",
         {-1e16f, -1e16f},
         {"-10000000000000000", "-5000000000000000", "0"},
         "",
         "2",
         "0",
         "-10000000272564224.00"},
        {"values and no numbers",
         {1.0f, nan, 3.0f},
         {"0", "1", "2", "3", "4"},
         "",
         "2",
         "1",
         overMark + std::string("3.00")},
        {"no number at all",
         {nan, inf, -inf},
         {},
         "No chart for WIDEBAND: none of its values is a finite number.",
         "0",
         "3",
         "\xE2\x80\x94"},
    };
    const std::string chart = "//s:svg[contains(@class,'level')]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Page page(report(wideband(c.values)));
        ASSERT_TRUE(page.parsed());
        EXPECT_EQ(page.texts(chart + "/s:text[@text-anchor='end' and not(@class)]"), c.yLabels);
        EXPECT_EQ(page.count(chart), c.yLabels.empty() ? 0u : 1u);
        EXPECT_EQ(page.text("//h:p[contains(@class,'no-chart')]"), c.note);
        EXPECT_EQ(page.statistic("count", 0), c.count);
        EXPECT_EQ(page.statistic("non-finite", 0), c.nonFinite);
        EXPECT_EQ(page.statistic("max", 0), c.max);
        EXPECT_EQ(page.fact("records"), std::to_string(c.values.size()));
    }
    const Page italian(report(wideband({nan, nan}), ReportLanguage::Italian));
    ASSERT_TRUE(italian.parsed());
    EXPECT_EQ(italian.text("//h:p[contains(@class,'no-chart')]"),
              "Nessun grafico per WIDEBAND: nessuno dei suoi valori \xC3\xA8 un numero finito.");
    EXPECT_EQ(italian.text("//h:tr[@class='non-finite']/h:th"),
              "Valori esclusi (infiniti o non numerici)");
}

// A memory dump whose probe divisor is a huge negative number: every value is a large
// negative one. Every band still has its chart, from its lowest value up to zero.
TEST(SurveyReportHostile, ADumpWithAHugeNegativeDivisorIsCharted) {
    test::DumpProbe probe;
    probe.divisor = -1e-30f;
    test::DumpBuilder dump;
    dump.block1(probe);
    dump.addDrive({{45.0, 9.0}, {45.001, 9.0}, {45.002, 9.0}});
    const LoggedTrack track = fromMemoryDump(dump.bytes());
    const Page page(report(track));
    ASSERT_TRUE(page.parsed());
    const std::string charts = "//s:svg[contains(@class,'level')]";
    ASSERT_EQ(page.count(charts), 4u);
    for (std::size_t b = 1; b <= 4; ++b) {
        const std::vector<std::string> labels =
            page.texts("(" + charts + ")[" + std::to_string(b) +
                       "]/s:text[@text-anchor='end' and not(@class)]");
        ASSERT_FALSE(labels.empty()) << b;
        EXPECT_LE(labels.size(), 7u) << b;
        EXPECT_EQ(labels.back(), "0") << b;
    }
    EXPECT_EQ(page.count("//h:p[contains(@class,'no-chart')]"), 0u);
}

// A drive east across the antimeridian, 179.9 E to 179.9 W: 0.2 degrees of longitude on the
// equator, 22.2 km. The map keeps the route in one piece, the start west of the end, and its
// scale bar measures kilometres, not half the globe.
TEST(SurveyReportPictures, ARouteAcrossTheAntimeridianStaysInOnePiece) {
    LoggedTrack track;
    track.probeName = "EZ-1K-73";
    track.channelCount = 1;
    const double longitudes[] = {179.9, 179.95, -180.0, -179.95, -179.9};
    for (const double lon : longitudes) {
        MeasurementRecord r = record({1.0f, 0, 0, 0});
        r.latitude = fromDecimalDegrees(0.0, false);
        r.longitude = fromDecimalDegrees(lon, true);
        r.segmentStart = track.records.empty();
        r.gpsTime = recordTime(9, 0, float(track.records.size()));
        track.records.push_back(r);
    }
    const Page page(report(track));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.fact("distance"), "22.2" + nbsp + "km");
    const std::string map = "//s:svg[contains(@class,'map')]";
    const double startX = std::stod(page.text(map + "//s:circle[@class='start']/@cx"));
    const double endX = std::stod(page.text(map + "//s:rect[@class='end']/@x")) + 6.0;
    EXPECT_LT(startX, endX);
    EXPECT_EQ(page.text(map + "/s:g[@class='scale']/s:text"), "5" + nbsp + "km");
    // Every point lies between the two: the four after the first, which opens the route and
    // is no point, as on the KML map.
    const std::vector<std::string> xs = page.texts(map + "/s:g[@class='points']//s:circle/@cx");
    EXPECT_EQ(xs.size(), 4u);
    for (const std::string& x : xs) {
        EXPECT_GE(std::stod(x), startX);
        EXPECT_LE(std::stod(x), endX);
    }
}

// A fixed zone for the tests: Central European Time, or summer time from a given instant.
LocalZone centralEurope(long long utcSeconds, long long summerFrom) {
    return utcSeconds >= summerFrom ? LocalZone{7200, "CEST"} : LocalZone{3600, "CET"};
}

// The facts a client asks for: the instrument's serial number, the probe's calibration
// date, the method with its sample distance, and local times beside UTC with the zone named.
TEST(SurveyReportContent, InstrumentMethodAndLocalTimes) {
    LoggedTrack track = handTrack();
    track.serialNumber = "241Q0417";
    track.calibrationDate = "12/11/19";
    ReportSettings settings;
    settings.sampleDistanceM = 5.0;
    // From 2020-03-05 10:08:00 UTC the zone is "summer time": each time is named by its own
    // instant's zone.
    settings.localZone = [](long long t) { return centralEurope(t, 1583402880); };
    TempDir dir;
    const std::string path = dir.file("report.html");
    ASSERT_TRUE(exportReport(path, track, surveyStatistics(track, limits), ReportLanguage::English,
                             settings));
    const Page page(readFile(path));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.fact("serial-number"), "241Q0417");
    EXPECT_EQ(page.fact("calibration-date"), "12/11/19");
    EXPECT_EQ(page.fact("method"), "Drive test (ITU-T K.113 \xC2\xA7"
                                   "6.1): one record every 5" +
                                       nbsp + "m driven, the sample distance.");
    EXPECT_EQ(page.fact("period"), "2020-03-05 10:07:03 CET (09:07:03 UTC) \xE2\x80\x93 "
                                   "2020-03-05 12:10:05 CEST (10:10:05 UTC)");
    EXPECT_EQ(page.statistic("max-time", 1), "2020-03-05 11:07:00 CET (10:07:00 UTC)");
    EXPECT_EQ(page.text("//h:table[@id='highest']//h:th[2]"), "Time");
    EXPECT_EQ(page.text("//h:table[@id='highest']/h:tbody/h:tr[1]/h:td[2]"),
              "2020-03-05 12:10:05 CEST (10:10:05 UTC)");

    // Without them: said so, and times in UTC alone.
    const Page plain(report(handTrack()));
    ASSERT_TRUE(plain.parsed());
    EXPECT_EQ(plain.fact("serial-number"), "not recorded");
    EXPECT_EQ(plain.fact("calibration-date"), "not recorded");
    EXPECT_EQ(plain.fact("method"), "Drive test (ITU-T K.113 \xC2\xA7"
                                    "6.1); the sample distance in use is not known.");
    EXPECT_EQ(plain.text("//h:table[@id='highest']//h:th[2]"), "Time (UTC)");
    // A zone at UTC's offset through the survey (a machine on UTC, London in winter) gives
    // the same times, not every time twice.
    ReportSettings onUtc;
    onUtc.localZone = [](long long) { return LocalZone{0, "GMT"}; };
    TempDir utcDir;
    ASSERT_TRUE(exportReport(utcDir.file("r.html"), handTrack(),
                             surveyStatistics(handTrack(), limits), ReportLanguage::English,
                             onUtc));
    const Page utc(readFile(utcDir.file("r.html")));
    ASSERT_TRUE(utc.parsed());
    EXPECT_EQ(utc.fact("period"), plain.fact("period"));
    EXPECT_EQ(utc.text("//h:table[@id='highest']//h:th[2]"), "Time (UTC)");

    // Across midnight the UTC date is given too; a zone without a name is named by its
    // offset; a sample distance of a fraction keeps its decimals, in Italian a comma.
    LoggedTrack late = oneRecordTrack();
    ReportSettings west;
    west.sampleDistanceM = 7.5;
    west.localZone = [](long long) { return LocalZone{-5 * 3600, ""}; };
    ReportSettings east;
    east.localZone = [](long long) { return LocalZone{3600, "CET"}; };
    const struct {
        const ReportSettings& settings;
        ReportLanguage language;
        const char* maxTime;
        std::string method;
    } cases[] = {
        {west, ReportLanguage::English,
         "2020-03-05 18:59:59 UTC\xE2\x88\x92"
         "05:00 (23:59:59 UTC)",
         "Drive test (ITU-T K.113 \xC2\xA7"
         "6.1): one record every 7.50" +
             nbsp + "m driven, the sample distance."},
        {east, ReportLanguage::Italian, "06/03/2020 00:59:59 CET (05/03/2020 23:59:59 UTC)",
         "Rilevamento in movimento (drive test, ITU-T K.113 \xC2\xA7"
         "6.1); la distanza di "
         "campionamento usata non \xC3\xA8 nota."},
    };
    for (const auto& c : cases) {
        TempDir d;
        ASSERT_TRUE(exportReport(d.file("r.html"), late, surveyStatistics(late, limits), c.language,
                                 c.settings));
        const Page p(readFile(d.file("r.html")));
        ASSERT_TRUE(p.parsed());
        EXPECT_EQ(p.statistic("max-time", 0), c.maxTime);
        EXPECT_EQ(p.fact("method"), c.method);
    }
}

// A base map that hands out its tiles from memory and notes what was asked.
class FakeBaseMap : public ReportBaseMap {
public:
    explicit FakeBaseMap(std::string bytes, int minimum = 0, int maximum = 19)
        : bytes_(std::move(bytes)), minimum_(minimum), maximum_(maximum) {}
    std::string tile(const TileId& id) override {
        asked.push_back(id);
        // Each tile distinct, so a test can tell which one was placed where.
        return bytes_.empty() ? bytes_
                              : bytes_ + std::to_string(id.zoom) + "/" + std::to_string(id.x) +
                                    "/" + std::to_string(id.y);
    }
    std::string attribution() const override { return "\xC2\xA9 Map makers & <friends>"; }
    int minimumZoom() const override { return minimum_; }
    int maximumZoom() const override { return maximum_; }

    std::vector<TileId> asked;

private:
    std::string bytes_;
    int minimum_, maximum_;
};

const std::string pngSignature("\x89PNG\r\n\x1A\n", 8);

// The base map's tiles lie under the route, embedded as data with the map's credit printed;
// the tile that holds the start lies where the start is drawn. Without tiles at hand there
// is no base map and no credit, and nothing else changes.
TEST(SurveyReportPictures, BaseMapTilesEmbeddedUnderTheRouteWithTheirCredit) {
    const LoggedTrack track = handTrack();
    FakeBaseMap baseMap(pngSignature);
    ReportSettings settings;
    settings.baseMap = &baseMap;
    TempDir dir;
    ASSERT_TRUE(exportReport(dir.file("r.html"), track, surveyStatistics(track, limits),
                             ReportLanguage::English, settings));
    const std::string html = readFile(dir.file("r.html"));
    EXPECT_TRUE(fetchesNothing(html));
    EXPECT_EQ(test::xmlProblem(html), "");
    const Page page(html);
    ASSERT_TRUE(page.parsed());
    const std::string map = "//s:svg[contains(@class,'map')]";
    const std::string images = map + "/s:svg[@class='base-map']/s:image";
    ASSERT_FALSE(baseMap.asked.empty());
    EXPECT_LE(baseMap.asked.size(), 48u);
    EXPECT_EQ(page.count(images), baseMap.asked.size());
    // 3.3 km of route over 548 units, 6.1 m a unit: about the scale of zoom 14 at 45.5 N
    // (6.7 m a pixel); the tiles are a level finer.
    const int zoom = baseMap.asked.front().zoom;
    EXPECT_EQ(zoom, 15);
    for (const TileId& id : baseMap.asked)
        EXPECT_EQ(id.zoom, zoom);
    EXPECT_NE(page.text("//h:figure[@class='map']/h:figcaption"), "");
    EXPECT_NE(page.text("//h:figure[@class='map']/h:figcaption/h:span[@class='attribution']")
                  .find("Base map: \xC2\xA9 Map makers & <friends>"),
              std::string::npos);
    EXPECT_EQ(page.text(map + "/s:text[@class='attribution']"), "\xC2\xA9 Map makers & <friends>");

    // The start lies in the tile of its place, within that tile's picture.
    const TileId start = TileGrid::tileAt({9.25, 45.5}, zoom);
    const std::string startTile = base64(pngSignature + std::to_string(zoom) + "/" +
                                         std::to_string(start.x) + "/" + std::to_string(start.y));
    const std::string image = images + "[@href='data:image/png;base64," + startTile + "']";
    ASSERT_EQ(page.count(image), 1u);
    const double x = std::stod(page.text(image + "/@x"));
    const double y = std::stod(page.text(image + "/@y"));
    const double size = std::stod(page.text(image + "/@width"));
    const double cx = std::stod(page.text(map + "//s:circle[@class='start']/@cx"));
    const double cy = std::stod(page.text(map + "//s:circle[@class='start']/@cy"));
    EXPECT_GE(cx, x);
    EXPECT_LE(cx, x + size);
    EXPECT_GE(cy, y);
    EXPECT_LE(cy, y + size);

    // Bytes that are no PNG or JPEG, no bytes at all, or a "tile" of megabytes: no base map.
    for (const std::string& bytes : {std::string(), std::string("<html>not a tile</html>"),
                                     pngSignature + std::string(std::size_t(1) << 20, 'x')}) {
        FakeBaseMap none(bytes);
        settings.baseMap = &none;
        TempDir d;
        ASSERT_TRUE(exportReport(d.file("r.html"), track, surveyStatistics(track, limits),
                                 ReportLanguage::English, settings));
        const Page p(readFile(d.file("r.html")));
        EXPECT_EQ(p.count("//s:image"), 0u);
        EXPECT_EQ(p.count("//*[@class='attribution']"), 0u);
        EXPECT_NE(p.text("//h:figure[@class='map']/h:figcaption").find("no base map"),
                  std::string::npos);
    }
}

// A map whose lowest zoom would need too many tiles under the route is left out rather than
// written huge; the tiles asked for stay within the map's zoom levels.
TEST(SurveyReportPictures, TilesWithinTheBaseMapsZoomsAndFew) {
    const LoggedTrack track = handTrack();
    const struct {
        int minimum, maximum;
        bool drawn;
    } cases[] = {{0, 10, true}, {16, 18, false}, {5, 5, true}};
    for (const auto& c : cases) {
        FakeBaseMap baseMap(pngSignature, c.minimum, c.maximum);
        ReportSettings settings;
        settings.baseMap = &baseMap;
        TempDir d;
        ASSERT_TRUE(exportReport(d.file("r.html"), track, surveyStatistics(track, limits),
                                 ReportLanguage::English, settings));
        const Page p(readFile(d.file("r.html")));
        EXPECT_EQ(p.count("//s:image") > 0, c.drawn) << c.minimum;
        for (const TileId& id : baseMap.asked) {
            EXPECT_GE(id.zoom, c.minimum);
            EXPECT_LE(id.zoom, c.maximum);
        }
    }
}

// The page prints on A4 with the pictures within its width, and the legend states the one
// rule its counts follow at a range's end and at the limit.
TEST(SurveyReportMarkup, PrintsOnA4AndStatesItsCountingRule) {
    const std::string html = report(handTrack());
    EXPECT_NE(html.find("@page { size: A4; margin: 15mm; }"), std::string::npos);
    const std::size_t print = html.find("@media print {");
    ASSERT_NE(print, std::string::npos);
    EXPECT_NE(html.find("table, figure, svg.picture { max-width: 100%; }", print),
              std::string::npos);
    const Page page(html);
    ASSERT_TRUE(page.parsed());
    const std::string rule = page.text("//h:figure[@class='map']/h:p[contains(@class,'rule')]");
    EXPECT_NE(rule.find("up to and including its upper end"), std::string::npos);
    EXPECT_NE(rule.find("equal to the limit as reaching it"), std::string::npos);
}

TEST(ReportBaseMap, Base64AndTheKindsOfTile) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors)
        EXPECT_EQ(base64(plain), encoded) << plain;
    EXPECT_EQ(base64(std::string("\xFF\xFE\x00", 3)), "//4A");
    EXPECT_STREQ(tileMediaType(pngSignature + "rest"), "image/png");
    EXPECT_STREQ(tileMediaType("\xFF\xD8\xFF\xE0rest"), "image/jpeg");
    for (const char* other : {"", "\x89PNG", "GIF89a", "\x1A\x45\xDF\xA3"})
        EXPECT_STREQ(tileMediaType(other), "") << other;
}

// (A text left out of either language's table is a compiler warning: -Wextra has
// -Wmissing-field-initializers.)
TEST(ReportTexts, ANameTakesThePlaceOfEachMark) {
    EXPECT_EQ(substituted("Ranges of %1, %1", "GSM 940"), "Ranges of GSM 940, GSM 940");
    EXPECT_EQ(substituted("100%", "x"), "100%");
}

// A survey of four segments with pauses between, each a degree or more from the last (see
// segmentedSurvey), its values spread over the ranges of limits 2 and 1.
LoggedTrack pausedSurvey() {
    LoggedTrack track = test::segmentedSurvey({3, 1, 4, 2, 5});
    track.channelCount = 2;
    const float wideband[] = {0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.5f, 0.3f};
    std::size_t k = 0;
    for (MeasurementRecord& r : track.records) {
        if (r.pauseMarker)
            continue;
        r.values = {wideband[k % 8], wideband[(k + 3) % 8] / 2.0f, 0.0f, 0.0f};
        ++k;
    }
    return track;
}

// Per fill colour, the points the report's map draws.
std::map<std::string, std::size_t> pointsByColour(const Page& page) {
    const std::string groups = "//s:svg[contains(@class,'map')]/s:g[@class='points']/s:g";
    std::map<std::string, std::size_t> out;
    for (std::size_t g = 1; g <= page.count(groups); ++g) {
        const std::string group = "(" + groups + ")[" + std::to_string(g) + "]";
        out[page.text(group + "/@fill")] += page.count(group + "/s:circle");
    }
    return out;
}

// The distance the report's level chart of a band is drawn over, in kilometres: where its
// last point lies on the scale of its first and last distance ticks.
double chartKilometres(const Page& page, int band) {
    const std::string chart =
        "(//s:svg[contains(@class,'level')])[" + std::to_string(band + 1) + "]";
    const std::string ticks = chart + "/s:text[@text-anchor='middle' and not(@class)]";
    const std::vector<std::string> labels = page.texts(ticks);
    const std::vector<std::string> at = page.texts(ticks + "/@x");
    if (labels.size() < 2)
        return -1.0;
    const double x0 = std::stod(at.front()), x1 = std::stod(at.back());
    const double v0 = std::stod(labels.front()), v1 = std::stod(labels.back());
    const std::string points = page.text(chart + "/s:polyline/@points");
    const double lastX = std::stod(points.substr(points.rfind(' ') + 1));
    return v0 + (lastX - x0) * (v1 - v0) / (x1 - x0);
}

// One survey, one geometry: on the bundled samples and on a survey with pauses, the report's
// map draws in each range's colour as many points as the statistics (and so the legend and
// the KML map) count in that range, whichever band colours the map; and its level charts run
// over the distance the statistics give. No map here has points close enough to be thinned.
TEST(SurveyReportAgreement, MapPointsAndChartDistanceAreTheStatistics) {
    const std::string examples = KESTROVA_SOURCE_DIR "/examples/";
    const LoggedTrack session = fromText(readFile(examples + "survey-session.txt"));
    const LoggedTrack dump = fromMemoryDump(readFile(examples + "survey-memory.bin"));
    struct Case {
        const char* name;
        const LoggedTrack& track;
        std::array<float, channelSlots> limits;
    };
    const LoggedTrack paused = pausedSurvey();
    const Case cases[] = {
        {"session log", session, {2, 1, 1, 1}},
        {"session log, low limits", session, {0.3f, 0.1f, 0.1f, 0.1f}},
        {"memory dump", dump, {2, 1, 1, 1}},
        {"memory dump, low limits", dump, {0.3f, 0.1f, 0.1f, 0.1f}},
        {"survey with pauses", paused, {2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyStatistics statistics = surveyStatistics(c.track, c.limits);
        ASSERT_GE(statistics.segments, 2u);
        ASSERT_GT(statistics.distanceM, 0.0);
        for (int band = 0; band < int(statistics.bands.size()); ++band) {
            SCOPED_TRACE(band);
            TempDir dir;
            const std::string path = dir.file("report.html");
            ASSERT_TRUE(exportReport(path, c.track, statistics, ReportLanguage::English, band));
            const Page page(readFile(path));
            ASSERT_TRUE(page.parsed());

            std::map<std::string, std::size_t> counted;
            std::size_t ranged = 0;
            for (const RangeCount& range : statistics.bands[std::size_t(band)].ranges) {
                if (range.count > 0)
                    counted[rgbColour(range.colour)] += range.count;
                ranged += range.count;
            }
            EXPECT_EQ(ranged, statistics.records - statistics.segments);
            EXPECT_EQ(pointsByColour(page), counted);
            EXPECT_NEAR(chartKilometres(page, band), statistics.distanceM / 1000.0,
                        statistics.distanceM / 1000.0 * 1e-3);
        }
    }
}

} // namespace
} // namespace kestrova
