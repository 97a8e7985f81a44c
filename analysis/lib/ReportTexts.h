#pragma once

#include <string>

namespace kestrova {

enum class ReportLanguage { English, Italian };

// Every word the survey report shows, in one language, and how that language writes
// numbers and dates. "%1" in a text stands for a name put in where it is used.
struct ReportTexts {
    const char* languageCode; // the html element's lang
    char decimalSeparator;
    bool dayFirst; // 05/03/2020 rather than 2020-03-05

    const char* title;
    const char* facts;
    const char* probe;
    const char* unit;
    const char* period;
    const char* duration;
    const char* distance;
    const char* records;
    const char* segments;
    const char* serialNumber;
    const char* calibrationDate;
    const char* notRecorded; // a fact the input does not hold
    const char* method;
    const char* methodSampleDistance; // "... one record every %1 driven ..."
    const char* methodUnknown;
    const char* days; // "%1 d", for durations of a day or more
    const char* utc;
    const char* none; // a value that does not exist, such as the mean of no record

    const char* statistics;
    const char* valuesIn; // "Values in %1."
    const char* limit;
    const char* count;
    const char* nonFinite; // values left out of the figures: infinite or no number
    const char* minimum;
    const char* maximum;
    const char* maximumTime;
    const char* maximumPosition;
    const char* mean;
    const char* rms;
    const char* median;
    const char* percentile95;
    const char* atOrAboveLimit;
    const char* shareAtOrAboveLimit;
    const char* distanceAtOrAboveLimit;
    const char* overLimitNote;
    const char* openInMap; // tooltip of a position's link

    const char* map;
    const char* mapCaption; // "Points coloured by the ranges of %1; ..."
    const char* mapNoBase;
    const char* mapOnBase;
    const char* baseMapCredit; // "Base map: %1"
    const char* mapThinned;
    const char* start;
    const char* end;
    const char* north; // the letter on the north arrow, and of northern latitudes
    const char* south;
    const char* east;
    const char* west;
    const char* legend; // "Ranges of %1"
    const char* range;
    const char* rangeRule; // which range, and which count, a value at a bound falls in

    const char* levels;
    const char* levelsByDistance;
    const char* levelsByRecord;
    const char* distanceAxis;
    const char* recordAxis;
    const char* limitLine;  // "limit %1"
    const char* limitAbove; // "limit %1 (above the chart)"
    const char* chartThinned;
    const char* chartNoValue; // "No chart for %1: ..." when no value is a finite number
    const char* chartTooWide; // "No chart for %1: ..." when the doubles cannot divide the axis

    const char* ranges;

    const char* highest; // "The ten highest records of %1"
    const char* rank;
    const char* time;      // a time column in UTC
    const char* localTime; // a time column in local time beside UTC
    const char* position;

    const char* noRecords;
    const char* madeWith;
};

const ReportTexts& reportTexts(ReportLanguage language);

// text with every "%1" replaced by argument.
std::string substituted(const char* text, const std::string& argument);

} // namespace kestrova
