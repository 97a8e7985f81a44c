/*
 * Formats a measurement in two ways: as text for the poll answer and the stream blocks, and as a
 * binary-ready record for the logging memory. Both start from the same integer steps, so text and
 * memory differ only by the coarser units and limits of the record fields. The GPS faults are read
 * once, in the constructor, and then shape the sentences of a block as well as the position in a
 * record. Apart from those flags nothing is kept between calls, so the methods can be called in
 * any order.
 */
#include "MeasurementEncoder.h"

#include "DecimalText.h"

#include <algorithm>
#include <limits>

namespace kestrova::sim {

namespace {

// Saturates instead of wrapping: 70000 becomes 65535 in a std::uint16_t, and a negative value
// becomes 0.
template <typename T> T clampTo(long long v) {
    return static_cast<T>(std::min<long long>(
        std::numeric_limits<T>::max(), std::max<long long>(std::numeric_limits<T>::min(), v)));
}

// Round half away from zero of tenths to whole units.
long tenthsToUnits(long tenths) {
    // Integer division truncates towards zero, so the half is added to the magnitude and the sign
    // put back: 235 gives 24 and -235 gives -24.
    return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10);
}

// "ddmm.mmmm" or "dddmm.mmmm" of a count of 0.0001-minute units.
std::string nmeaCoordinate(std::int64_t units, int degreeDigits) {
    // The sign is dropped here; the caller expresses it with the hemisphere letter.
    if (units < 0)
        units = -units;
    std::string out;
    // A degree is 60 * 10000 = 600000 units. 28512345 units give 47 degrees, 31 minutes and a
    // fraction of 2345, written "4731.2345" with two degree digits.
    appendInteger(out, units / 600000, degreeDigits);
    appendInteger(out, units % 600000 / 10000, 2);
    out += '.';
    appendInteger(out, units % 10000, 4);
    return out;
}

} // namespace

// The caller passes the body without '$' and '*', which do not count towards the sum.
std::string nmeaChecksum(std::string_view body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char hex[] = "0123456789ABCDEF";
    return {hex[(sum >> 4) & 0xF], hex[sum & 0xF]};
}

MeasurementEncoder::MeasurementEncoder(const SimulatorOptions& options)
    : voidFixes_(options.has(Fault::VoidFixes)), gsaSentence_(options.has(Fault::GsaSentence)),
      noGpsSentence_(options.has(Fault::NoGpsSentence)) {}

std::string MeasurementEncoder::measurementFields(const Measurement& m) const {
    std::string out;
    // All four separators are written whatever the band count, so unit and battery keep their
    // field positions. A one-band probe gives "0.38;;;;V/m;3.98V".
    for (int b = 0; b < 4; ++b) {
        if (b < m.bandCount)
            appendScaled(out, m.values[b], 2);
        out += ';';
    }
    out += m.unit;
    out += ';';
    appendScaled(out, m.battery, 2);
    out += 'V';
    return out;
}

std::string MeasurementEncoder::blockText(const Measurement& m) const {
    std::string block = "MES=" + measurementFields(m) + "\r\n";

    // Without GPS sentences the GSA line is left out too, even if its own fault is set.
    if (!noGpsSentence_) {
        std::string time;
        appendTwoDigits(time, m.utc.hour);
        appendTwoDigits(time, m.utc.minute);
        appendTwoDigits(time, m.utc.second);
        time += '.';
        // Cut to hundredths, not rounded: 996 ms gives 99, where rounding would need a carry into
        // the seconds.
        appendTwoDigits(time, m.utc.millisecond / 10);
        std::string date;
        appendTwoDigits(date, m.utc.day);
        appendTwoDigits(date, m.utc.month);
        appendTwoDigits(date, m.utc.year % 100);

        // The body is built separately because the checksum covers exactly this text; '$', '*' and
        // the digits are put around it afterwards.
        std::string body = "GPRMC," + time;
        if (voidFixes_) {
            // No fix: the receiver leaves the position fields empty.
            body += ",V,,,,,,," + date + ",,,N";
        } else {
            body += ",A," + nmeaCoordinate(m.latitudeUnits, 2) +
                    (m.latitudeUnits < 0 ? ",S," : ",N,") + nmeaCoordinate(m.longitudeUnits, 3) +
                    (m.longitudeUnits < 0 ? ",W," : ",E,");
            appendScaled(body, m.speedKnots, 2);
            body += ',';
            appendScaled(body, m.course, 1);
            body += "," + date + ",,,A";
        }
        block += "$" + body + "*" + nmeaChecksum(body) + "\r\n";
        if (gsaSentence_) {
            const std::string gsa = "GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1";
            block += "$" + gsa + "*" + nmeaChecksum(gsa) + "\r\n";
        }
    }

    // The instrument's own line: acceleration, climate and its clock; the block's end mark
    // closes it.
    block += ';';
    // Each value is followed by its ';', so the temperature comes next without a separator of its
    // own.
    for (int a : m.acceleration) {
        appendInteger(block, a);
        block += ';';
    }
    appendScaled(block, m.temperature, 1);
    block += ';';
    appendScaled(block, m.humidity, 1);
    block += "-->";
    appendTwoDigits(block, m.clock.day);
    block += '/';
    appendTwoDigits(block, m.clock.month);
    block += '/';
    appendTwoDigits(block, m.clock.year % 100);
    block += ' ';
    appendTwoDigits(block, m.clock.hour);
    block += ':';
    appendTwoDigits(block, m.clock.minute);
    block += ':';
    appendTwoDigits(block, m.clock.second);
    block += "*\r\n";
    return block;
}

std::string MeasurementEncoder::pausedBlockText() {
    return "PAUSED\r\n*\r\n";
}

MemoryRecord MeasurementEncoder::memoryRecord(const Measurement& m, bool fineSecondChannel) const {
    MemoryRecord r;
    // Channels beyond the band count keep the record's default of 0.
    for (int b = 0; b < m.bandCount && b < 4; ++b) {
        // Channel 1 of a four-band probe is scaled by block 2's divisor (1000), the rest by
        // block 1's (100); values are kept in hundredths.
        const long long scale = (b == 1 && fineSecondChannel) ? 10 : 1;
        // A value of 18 hundredths is stored as 180 with the finer divisor and as 18 otherwise;
        // both decode to 0.18. The finer channel therefore saturates at 65.535 instead of 655.35.
        r.raw[b] = clampTo<std::uint16_t>(m.values[b] * scale);
    }
    // One step is 0.0406 V, or 4.06 hundredths: 398 becomes 98. The signed byte limits the field
    // to 127 steps.
    r.battery = clampTo<std::int8_t>(roundToLong(m.battery / 4.06));
    // The offset of 40 is added after rounding: -12.3 degrees are -123 tenths, round to -12 and
    // are stored as 28.
    r.temperature = clampTo<std::int8_t>(tenthsToUnits(m.temperature) + 40);
    r.humidity = clampTo<std::int8_t>(tenthsToUnits(m.humidity));
    for (std::size_t a = 0; a < 3; ++a)
        r.acceleration[a] = clampTo<std::int16_t>(m.acceleration[a]);
    r.instrumentTime = twoDigitTriple(m.clock.hour, m.clock.minute, m.clock.second);
    r.speedKnots = static_cast<float>(m.speedKnots) / 100.0f;
    r.gpsDate = twoDigitTriple(m.utc.day, m.utc.month, m.utc.year % 100);
    r.gpsTime = twoDigitTriple(m.utc.hour, m.utc.minute, m.utc.second);
    // A record has no sentence to leave out, so both faults become the no-fix bit of the latitude.
    // GPS date and time are still filled in, and the longitude stays zero.
    if (voidFixes_ || noGpsSentence_) {
        r.latitude.noFix = true;
    } else {
        // The sign goes in separately, because fromUnits() works on the magnitude.
        r.latitude = MemoryCoordinate::fromUnits(m.latitudeUnits, m.latitudeUnits < 0);
        r.longitude = MemoryCoordinate::fromUnits(m.longitudeUnits, m.longitudeUnits < 0);
    }
    return r;
}

MemoryRecord MeasurementEncoder::pauseRecord(const Measurement& m) {
    MemoryRecord pause;
    pause.pauseFlag = 1;
    // Replaces the default of 40, which stands for 0 degrees, so that the byte itself is zero.
    pause.temperature = 0;
    pause.instrumentTime = twoDigitTriple(m.clock.hour, m.clock.minute, m.clock.second);
    return pause;
}

} // namespace kestrova::sim
