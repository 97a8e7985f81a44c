#include "LoggedTextParser.h"

#include "InputBytes.h"
#include "NumberText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrova {

namespace {

constexpr std::string_view recordTag = "MES=";
constexpr std::string_view pauseTag = "PAUSED;";
constexpr std::string_view answerTag = "#BM";
constexpr std::string_view identityTag = "IDN=";
constexpr float accelerationCountsPerG = 590.0f;
// No answer of the instrument is longer: a tag whose '*' does not follow within this many
// bytes starts no answer, and is not waited for.
constexpr std::size_t longestAnswer = 160;

// Record texts are read with spaces, tabs, line breaks and NUL bytes dropped.
void copyWithoutBlanks(std::string_view raw, std::string& out) {
    out.resize(raw.size());
    std::size_t n = 0;
    for (const char b : raw) {
        out[n] = b;
        // Every dropped byte is at or below ' ': one compare settles almost all bytes.
        const auto u = static_cast<unsigned char>(b);
        n += u > ' ' || !(u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\0');
    }
    out.resize(n);
}

bool isFieldBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isFieldBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isFieldBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Walks a record text field by field. A missing delimiter ends the field at the end of
// the text; the fields after it are then empty.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view text) : text_(text) {}

    std::string_view take(std::string_view delimiter) {
        if (pos_ >= text_.size())
            return {};
        std::size_t end = text_.find(delimiter, pos_);
        std::string_view field;
        if (end == std::string_view::npos) {
            field = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            field = text_.substr(pos_, end - pos_);
            pos_ = end + delimiter.size();
        }
        return trimmed(field);
    }

    bool nextIs(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::uint8_t parseDegrees(std::string_view text) {
    std::int32_t degrees = parseIntPrefix(text);
    if (degrees < 0 || degrees > 255)
        throw ParseError("degrees out of range: \"" + std::string(text) + "\"");
    return static_cast<std::uint8_t>(degrees);
}

// ddmm.mmmm (latitude, two degree digits) or dddmm.mmmm (longitude, three).
void parseAngle(std::string_view text, std::size_t degreeDigits, Coordinate& c, const char* what) {
    if (text.empty())
        return;
    if (text.size() <= degreeDigits)
        throw ParseError(std::string("RMC ") + what + " without minutes: \"" + std::string(text) +
                         "\"");
    c.degrees = parseDegrees(text.substr(0, degreeDigits));
    c.minutes = parseFloatPrefix(text.substr(degreeDigits));
}

void parseRmcFields(const std::vector<std::string_view>& f, RmcFix& fix) {
    auto field = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };

    std::string_view time = field(1);
    if (time.size() < 5)
        throw ParseError("RMC time too short: \"" + std::string(time) + "\"");
    fix.time.hour = parseIntPrefix(time.substr(0, 2));
    fix.time.minute = parseIntPrefix(time.substr(2, 2));
    fix.time.second = parseFloatPrefix(time.substr(4));

    parseAngle(field(3), 2, fix.latitude, "latitude");
    fix.latitude.hemisphere = hemisphereFromText(std::string(field(4)));
    parseAngle(field(5), 3, fix.longitude, "longitude");
    fix.longitude.hemisphere = hemisphereFromText(std::string(field(6)));
    fix.speedKnots = parseFloatField(field(7));

    std::string_view date = field(9);
    if (date.size() < 5)
        throw ParseError("RMC date too short: \"" + std::string(date) + "\"");
    fix.time.day = parseIntPrefix(date.substr(0, 2));
    fix.time.month = parseIntPrefix(date.substr(2, 2));
    fix.time.year = parseIntPrefix(date.substr(4, 2));
}

enum class AnswerEnd { Read, Wait, None };

// The answer's text from `from` up to its '*' on the same line, in answer.
AnswerEnd answerText(std::string_view data, std::size_t from, bool atEnd,
                     std::string_view& answer) {
    const std::string_view window = data.substr(std::min(from, data.size()), longestAnswer);
    const std::size_t end = window.find_first_of("*\r\n");
    if (end != std::string_view::npos) {
        if (window[end] != '*')
            return AnswerEnd::None;
        answer = window.substr(0, end);
        return AnswerEnd::Read;
    }
    return !atEnd && window.size() < longestAnswer ? AnswerEnd::Wait : AnswerEnd::None;
}

// The serial number is the identity answer's fourth field:
// "Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417".
std::string serialOf(std::string_view identity) {
    for (int field = 0; field < 3; ++field) {
        const std::size_t semicolon = identity.find(';');
        if (semicolon == std::string_view::npos)
            return {};
        identity.remove_prefix(semicolon + 1);
    }
    return std::string(trimmed(identity.substr(0, identity.find(';'))));
}

// The calibration date is what follows the probe's name up to the answer's ';':
// "12/11/19" of "EZ-4K-72:12/11/19;V/m". Anything but a date's digits and separators is
// no date.
std::string calibrationDateOf(std::string_view probeAnswerRest) {
    const std::string_view date = trimmed(probeAnswerRest.substr(0, probeAnswerRest.find(';')));
    if (date.empty() || date.size() > 10 ||
        date.find_first_not_of("0123456789/.-") != std::string_view::npos)
        return {};
    return std::string(date);
}

} // namespace

RmcFix parseRmc(std::string_view sentence) {
    // Fields after the date (variation, mode) are not used.
    constexpr std::size_t usedFields = 10;
    std::vector<std::string_view> fields;
    fields.reserve(usedFields);
    std::size_t start = 0;
    while (fields.size() < usedFields) {
        std::size_t comma = sentence.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(sentence.substr(start));
            break;
        }
        fields.push_back(sentence.substr(start, comma - start));
        start = comma + 1;
    }

    RmcFix fix;
    const bool statusActive = fields.size() > 2 && fields[2] == "A";
    try {
        parseRmcFields(fields, fix);
    } catch (const ParseError&) {
        // A receiver without a fix sends empty or placeholder fields
        // ("$GPRMC,,V,,,,,,,,,,N"); such a sentence is a void fix, not a broken file.
        if (statusActive)
            throw;
        return RmcFix{};
    }
    fix.fixValid = statusActive;
    return fix;
}

int countValueFields(std::string_view recordText) {
    FieldCursor cursor(recordText);
    int count = 0;
    for (int i = 0; i < channelSlots; ++i) {
        if (cursor.take(";").empty())
            break;
        ++count;
    }
    return count;
}

MeasurementRecord parseRecordText(std::string_view recordText) {
    MeasurementRecord r;
    FieldCursor cursor(recordText);
    for (int i = 0; i < channelSlots; ++i)
        r.values[i] = parseFloatField(cursor.take(";"));
    r.unit = unitFromText(std::string(cursor.take(";")));
    r.batteryVoltage = parseFloatField(cursor.take(";"));

    std::string_view sentence = cursor.take("*");
    // The sentence may carry bytes glued in front of its name; parse from the name.
    std::size_t name = sentence.find("GPRMC");
    if (name != std::string_view::npos)
        sentence.remove_prefix(name);
    const RmcFix fix = parseRmc(sentence);
    r.gpsTime = fix.time;
    r.latitude = fix.latitude;
    r.longitude = fix.longitude;
    r.speedKnots = fix.speedKnots;
    cursor.take(";"); // the sentence's checksum

    // The extended block (acceleration, climate, instrument clock) follows only behind
    // an empty field; without it the record carries no instrument time and stays invalid.
    if (!cursor.nextIs(';'))
        return r;
    cursor.take(";");
    for (float& axis : r.acceleration)
        axis = parseFloatField(cursor.take(";")) / accelerationCountsPerG;
    r.temperature = parseFloatField(cursor.take(";"));
    r.relativeHumidity = parseFloatField(cursor.take("-->"));
    r.instrumentTime.day = parseIntPrefix(cursor.take("/"));
    r.instrumentTime.month = parseIntPrefix(cursor.take("/"));
    // The logged "dd/MM/yy hh:mm:ss" lost its space with the whitespace, so year and
    // hour arrive glued together.
    std::string_view yearHour = cursor.take(":");
    if (yearHour.size() < 3)
        throw ParseError("instrument date without hour: \"" + std::string(yearHour) + "\"");
    r.instrumentTime.year = parseIntPrefix(yearHour.substr(0, 2));
    r.instrumentTime.hour = parseIntPrefix(yearHour.substr(2, 4));
    r.instrumentTime.minute = parseIntPrefix(cursor.take(":"));
    r.instrumentTime.second = static_cast<float>(parseIntPrefix(cursor.take("*")));
    r.fixValid = fix.fixValid;
    return r;
}

TextTrackReader::TextTrackReader(std::size_t expectedBytes) : expectedBytes_(expectedBytes) {}

void TextTrackReader::feed(std::string_view bytes) {
    if (stage_ == Stage::Done || bytes.empty())
        return;
    if (pending_.empty()) {
        // Read in place; only an unfinished tail is copied.
        const std::size_t taken = scan(bytes, false);
        linesBefore_ += static_cast<std::size_t>(
            std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
        pendingOffset_ += taken;
        pending_.assign(bytes.substr(taken));
        return;
    }
    pending_.append(bytes);
    const std::size_t taken = scan(pending_, false);
    linesBefore_ += static_cast<std::size_t>(
        std::count(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
    pendingOffset_ += taken;
    pending_.erase(0, taken);
}

LoggedTrack TextTrackReader::finish() {
    if (stage_ != Stage::Done)
        scan(pending_, true);
    stage_ = Stage::Done;
    pending_.clear();
    pending_.shrink_to_fit();
    track_.finishTrack();
    return std::move(track_);
}

std::size_t TextTrackReader::scan(std::string_view data, bool atEnd) {
    constexpr std::string_view probeTag = "PRB=";
    std::size_t taken = 0;
    if (stage_ == Stage::Probe) {
        const std::size_t probe = data.find(probeTag);
        // The identity answer comes before the probe's: the program asks for it first. The
        // first one that names a serial number counts.
        const std::string_view beforeProbe = data.substr(0, probe);
        std::size_t identity =
            track_.serialNumber.empty() ? beforeProbe.find(identityTag) : std::string_view::npos;
        while (identity != std::string_view::npos) {
            std::string_view answer;
            switch (answerText(data, identity + identityTag.size(), atEnd, answer)) {
            case AnswerEnd::Read:
                track_.serialNumber = serialOf(answer);
                break;
            case AnswerEnd::Wait:
                return identity; // kept until the answer's end is fed
            case AnswerEnd::None:
                break;
            }
            identity = track_.serialNumber.empty()
                           ? beforeProbe.find(identityTag, identity + identityTag.size())
                           : std::string_view::npos;
        }
        if (probe == std::string_view::npos) {
            if (atEnd)
                stage_ = Stage::Done;
            // Keep what could be the start of the tag.
            return data.size() >= probeTag.size() ? data.size() - (probeTag.size() - 1) : 0;
        }
        taken = probe + probeTag.size();
        stage_ = Stage::Name;
    }
    if (stage_ == Stage::Name) {
        // The name is kept in pending_ until its ':' arrives; searchedTo_ spares looking
        // at the same bytes again.
        const std::size_t colon = data.find(':', std::max(taken, searchedTo_));
        if (colon == std::string_view::npos) {
            if (atEnd)
                stage_ = Stage::Done; // no name: no records
            searchedTo_ = data.size() - taken;
            return taken;
        }
        track_.probeName = std::string(data.substr(taken, colon - taken));
        taken = colon + 1;
        searchedTo_ = 0;
        stage_ = Stage::Calibration;
    }
    if (stage_ == Stage::Calibration) {
        // Read without taking it: the records are looked for from the name's end, as
        // always.
        std::string_view answer;
        const AnswerEnd end = answerText(data, taken, atEnd, answer);
        if (end == AnswerEnd::Wait)
            return taken;
        if (end == AnswerEnd::Read)
            track_.calibrationDate = calibrationDateOf(answer);
        stage_ = Stage::Records;
        // A logged record takes well over 100 bytes: reserving by size spares the copies
        // of a growing list (pages that are never written cost nothing).
        track_.records.reserve(expectedBytes_ / 128);
    }
    if (stage_ == Stage::Records)
        return scanRecords(data, taken, atEnd);
    return taken;
}

std::size_t TextTrackReader::scanRecords(std::string_view text, std::size_t p, bool atEnd) {
    const std::size_t size = text.size();
    // A tag cut off at the end of what was fed waits for the rest.
    const auto cutTag = [&](std::string_view tag) {
        return !atEnd && size - p < tag.size() && tag.substr(0, size - p) == text.substr(p);
    };
    while (p < size) {
        const char c = text[p];
        if (c == 'M' && text.compare(p, recordTag.size(), recordTag) == 0) {
            const std::size_t start = p + recordTag.size();
            // The record text ends at its second '*'; the dropped blanks are never '*', so
            // the end can be found in the raw text first. A record fed in pieces goes on
            // from where the last look stopped (both kept relative to the record).
            std::size_t firstStar = std::string_view::npos;
            std::size_t from = std::max(start, p + searchedTo_);
            if (firstStar_ != std::string_view::npos) {
                firstStar = p + firstStar_;
            } else {
                firstStar = text.find('*', from);
                from = firstStar == std::string_view::npos ? size : firstStar + 1;
            }
            const std::size_t secondStar =
                firstStar == std::string_view::npos ? firstStar : text.find('*', from);
            if (secondStar == std::string_view::npos) {
                if (atEnd) {
                    stage_ = Stage::Done; // the text ended inside the record: drop it
                    return size;
                }
                firstStar_ = firstStar == std::string_view::npos ? firstStar : firstStar - p;
                searchedTo_ = size - p;
                return p;
            }
            firstStar_ = std::string_view::npos;
            searchedTo_ = 0;
            copyWithoutBlanks(text.substr(start, secondStar + 1 - start), recordText_);
            takeRecord(recordText_, text, start);
            p = secondStar + 1;
        } else if (c == 'P' && text.compare(p, pauseTag.size(), pauseTag) == 0) {
            track_.appendRecord(MeasurementRecord::makePauseMarker(), false);
            p += pauseTag.size();
        } else if (c == '#' && text.compare(p, answerTag.size(), answerTag) == 0) {
            track_.appendRecord(MeasurementRecord::makePauseMarker(), true);
            p += answerTag.size();
        } else if ((c == 'M' && cutTag(recordTag)) || (c == 'P' && cutTag(pauseTag)) ||
                   (c == '#' && cutTag(answerTag))) {
            return p;
        } else {
            ++p;
        }
    }
    return p;
}

void TextTrackReader::takeRecord(std::string_view recordText, std::string_view data,
                                 std::size_t start) {
    if (recordText.find("GPRMC") == std::string_view::npos)
        return;
    try {
        if (firstRecord_) {
            track_.channelCount = static_cast<std::uint8_t>(countValueFields(recordText));
            firstRecord_ = false;
        }
        track_.appendRecord(parseRecordText(recordText), false);
    } catch (const ParseError& e) {
        // data begins at the pending offset, on line linesBefore_.
        const std::size_t line =
            linesBefore_ +
            static_cast<std::size_t>(
                std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
        throw ParseError(e.reason(), pendingOffset_ + start, line);
    }
}

LoggedTrack fromText(std::string_view text) {
    TextTrackReader reader(text.size());
    reader.feed(text);
    return reader.finish();
}

LoggedTrack fromText(std::istream& in) {
    if (!in.good())
        return LoggedTrack{};
    TextTrackReader reader;
    std::string chunk(std::size_t(1) << 20, '\0');
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
        if (in.eof())
            break;
    }
    if (in.bad())
        return LoggedTrack{};
    return reader.finish();
}

} // namespace kestrova
