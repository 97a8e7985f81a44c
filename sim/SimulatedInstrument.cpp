#include "SimulatedInstrument.h"

#include <fstream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrova::sim {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double metresPerSecondPerKnot = 0.514444;
constexpr double countsPerG = 590.0;

// 115200 baud, 8N1: ten bit times per byte.
constexpr std::int64_t lineBytesPerSecond = 11520;
// Time the instrument takes to act on a command before it starts answering.
constexpr SimTime processingTime{3};
// The memory is sent in pieces of this size, one after the other at line speed.
constexpr std::size_t dumpPiece = 4096;
// Line noise never holds a frame start or end, a line end, a NUL or a letter (so it can
// never spell a key the log parser looks for).
constexpr std::string_view noiseBytes = "~^%&@!?<>|{}()+-_=,.:";
// The wideband value has a bump every 700 m of road, where a transmitter is passed. Each
// band carries a share of it that swings between its own bounds over its own distance,
// so the bands peak at different places and never exceed the wideband value.
constexpr double widebandWavelength = 700.0;
constexpr std::array<double, 3> shareWavelength = {950.0, 1250.0, 1600.0};
constexpr std::array<double, 3> sharePhase = {0.3, 0.55, 0.8};
constexpr std::array<double, 3> shareLow = {0.25, 0.20, 0.15};
constexpr std::array<double, 3> shareHigh = {0.75, 0.60, 0.55};
// The speed swings by half its mean over this period.
constexpr double speedSwingSeconds = 120.0;

SimTime lineTime(std::size_t bytes) {
    return SimTime((static_cast<std::int64_t>(bytes) * 1000 + lineBytesPerSecond - 1) /
                   lineBytesPerSecond);
}

// Integers only, so no text here ever depends on a locale or on float rounding.
void appendInteger(std::string& out, long long v, int width = 0) {
    char buffer[24];
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    if (v < 0)
        out += '-';
    for (int n = static_cast<int>(r.ptr - buffer); n < width; ++n)
        out += '0';
    out.append(buffer, r.ptr);
}

// A count of 10^-decimals units as a decimal text: 398 with 2 decimals gives "3.98".
void appendScaled(std::string& out, long long v, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    if (v < 0)
        out += '-';
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    appendInteger(out, static_cast<long long>(magnitude / scale));
    if (decimals > 0) {
        out += '.';
        appendInteger(out,
                      static_cast<long long>(magnitude % static_cast<unsigned long long>(scale)),
                      decimals);
    }
}

void appendTwo(std::string& out, int v) {
    appendInteger(out, v, 2);
}

long roundToLong(double x) {
    if (!(std::fabs(x) < 1e15))
        return 0;
    return static_cast<long>(std::llround(x));
}

template <typename T> T clampTo(long long v) {
    return static_cast<T>(std::min<long long>(
        std::numeric_limits<T>::max(), std::max<long long>(std::numeric_limits<T>::min(), v)));
}

// Round half away from zero of tenths to whole units.
long tenthsToUnits(long tenths) {
    return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10);
}

std::int8_t unitCode(const std::string& unit) {
    static const char* const units[] = {"V/m", "A/m", "mT", "kV/m", "uT"};
    for (std::int8_t code = 0; code < 5; ++code)
        if (unit == units[code])
            return code;
    return 5;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// "dd.MM.yy" and "hh.mm.ss" of the clock commands.
bool parseDotted(std::string_view text, int& a, int& b, int& c) {
    if (text.size() != 8 || text[2] != '.' || text[5] != '.')
        return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const char hi = text[3 * i], lo = text[3 * i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
            return false;
        parts[i] = (hi - '0') * 10 + (lo - '0');
    }
    a = parts[0];
    b = parts[1];
    c = parts[2];
    return true;
}

std::string dotted(int a, int b, int c) {
    std::string out;
    appendTwo(out, a);
    out += '.';
    appendTwo(out, b);
    out += '.';
    appendTwo(out, c);
    return out;
}

// "ddmm.mmmm" or "dddmm.mmmm" of a count of 0.0001-minute units.
std::string nmeaCoordinate(std::int64_t units, int degreeDigits) {
    if (units < 0)
        units = -units;
    std::string out;
    appendInteger(out, units / 600000, degreeDigits);
    appendInteger(out, units % 600000 / 10000, 2);
    out += '.';
    appendInteger(out, units % 10000, 4);
    return out;
}

std::string otherProbe(const std::string& model) {
    return model == "EZ-4K-72" ? "EZ-1K-73" : "EZ-4K-72";
}

} // namespace

std::string nmeaChecksum(std::string_view body) {
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char hex[] = "0123456789ABCDEF";
    return {hex[(sum >> 4) & 0xF], hex[sum & 0xF]};
}

SimulatedInstrument::SimulatedInstrument(SimulatorOptions options, SimTime powerOn)
    : options_(std::move(options)), route_(options_.route), powerOn_(powerOn), lastNow_(powerOn),
      faultRandom_(mix(options_.seed ^ 0x51A7E)), lineFreeAt_(powerOn),
      clockOffsetMillis_(options_.clockOffsetSeconds * 1000) {
    setProbe(options_.probeModel, options_.calibrationDate);
}

// --- Time and measurements -----------------------------------------------------------

std::int64_t SimulatedInstrument::utcAt(SimTime t) const {
    return options_.gpsStart + (t - powerOn_).count();
}

std::int64_t SimulatedInstrument::clockAt(SimTime t) const {
    return utcAt(t) + clockOffsetMillis_;
}

int SimulatedInstrument::bandCount() const {
    // The fourth character of the probe model; a four-band probe fills all four fields.
    return probeModel_.size() > 3 && probeModel_[3] == '4' ? 4 : 1;
}

double SimulatedInstrument::noise(std::uint64_t key, SimTime t) const {
    const std::uint64_t bits =
        mix(options_.seed ^ mix(key ^ mix(static_cast<std::uint64_t>(t.count()))));
    return static_cast<double>(bits >> 11) / 9007199254740992.0; // [0, 1)
}

double SimulatedInstrument::distanceAt(SimTime t) const {
    const double s = std::max<double>(0.0, (t - powerOn_).count() / 1000.0);
    const double mean = options_.speed;
    // speed(s) = mean + mean/2 * cos(2 pi s / P): never below half the mean.
    const double omega = 2 * pi / speedSwingSeconds;
    return mean * s + 0.5 * mean * std::sin(omega * s) / omega;
}

Measurement SimulatedInstrument::measurementAt(SimTime t) const {
    Measurement m;
    const double s = std::max<double>(0.0, (t - powerOn_).count() / 1000.0);
    const double omega = 2 * pi / speedSwingSeconds;
    const double distance = distanceAt(t);
    const double speed = options_.speed * (1.0 + 0.5 * std::cos(omega * s));
    const double acceleration = -0.5 * options_.speed * omega * std::sin(omega * s);

    m.bandCount = bandCount();
    const double low = std::min(options_.fieldMin, options_.fieldMax);
    const double high = std::max(options_.fieldMin, options_.fieldMax);
    const double bump = std::pow(0.5 - 0.5 * std::cos(2 * pi * distance / widebandWavelength), 3.0);
    const double level = std::min(1.0, std::max(0.0, bump * (1.0 + 0.06 * (noise(10, t) - 0.5))));
    const double wideband = low + (high - low) * level;
    m.values[0] = roundToLong(wideband * 100.0);
    std::array<double, 3> share{};
    double squares = 0.0;
    for (std::size_t b = 0; b < share.size(); ++b) {
        const double swing =
            0.5 - 0.5 * std::cos(2 * pi * (distance / shareWavelength[b] + sharePhase[b]));
        share[b] = (shareLow[b] + (shareHigh[b] - shareLow[b]) * swing) *
                   (1.0 + 0.04 * (noise(11 + b, t) - 0.5));
        squares += share[b] * share[b];
    }
    // The bands together cannot hold more than the whole.
    const double scale = squares > 0.9 ? std::sqrt(0.9 / squares) : 1.0;
    for (int b = 1; b < m.bandCount; ++b)
        m.values[b] = std::min(m.values[0], roundToLong(wideband * share[b - 1] * scale * 100.0));
    m.unit = options_.unit;

    if (options_.has(Fault::LowBattery)) {
        static constexpr long lowReadings[] = {344, 346, 347};
        const long long period = std::max<long long>(1, options_.blockPeriod.count());
        m.battery = lowReadings[((t - powerOn_).count() / period % 3 + 3) % 3];
    } else {
        // Full at 4.05 V, a hundredth of a volt less every five minutes, never below 3.60.
        m.battery = std::max(360L, 405L - static_cast<long>(s / 300.0));
    }

    const Route::Place place = route_.at(distance);
    m.latitudeUnits = roundToLong(place.position.latitude * 600000.0);
    m.longitudeUnits = roundToLong(place.position.longitude * 600000.0);
    m.speedKnots = roundToLong(speed / metresPerSecondPerKnot * 100.0);
    m.course = roundToLong(place.course * 10.0) % 3600;

    m.acceleration[0] = static_cast<int>(
        roundToLong(acceleration / 9.81 * countsPerG + 40.0 * (noise(20, t) - 0.5)));
    m.acceleration[1] = static_cast<int>(roundToLong(50.0 * (noise(21, t) - 0.5)));
    m.acceleration[2] = static_cast<int>(roundToLong(countsPerG + 30.0 * (noise(22, t) - 0.5)));
    m.temperature =
        233 + roundToLong(15.0 * std::sin(2 * pi * s / 1800.0) + 2.0 * (noise(23, t) - 0.5));
    m.humidity =
        397 + roundToLong(30.0 * std::sin(2 * pi * s / 2400.0) + 4.0 * (noise(24, t) - 0.5));

    m.utc = fromMillis(utcAt(t));
    m.clock = fromMillis(clockAt(t));
    return m;
}

std::string SimulatedInstrument::measurementFields(const Measurement& m) const {
    std::string out;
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

std::string SimulatedInstrument::blockText(const Measurement& m) const {
    std::string block = "MES=" + measurementFields(m) + "\r\n";

    if (!options_.has(Fault::NoGpsSentence)) {
        std::string time;
        appendTwo(time, m.utc.hour);
        appendTwo(time, m.utc.minute);
        appendTwo(time, m.utc.second);
        time += '.';
        appendTwo(time, m.utc.millisecond / 10);
        std::string date;
        appendTwo(date, m.utc.day);
        appendTwo(date, m.utc.month);
        appendTwo(date, m.utc.year % 100);

        std::string body = "GPRMC," + time;
        if (options_.has(Fault::VoidFixes)) {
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
        if (options_.has(Fault::GsaSentence)) {
            const std::string gsa = "GPGSA,A,3,04,05,09,12,24,,,,,,,,2.5,1.3,2.1";
            block += "$" + gsa + "*" + nmeaChecksum(gsa) + "\r\n";
        }
    }

    // The instrument's own line: acceleration, climate and its clock; the block's end mark
    // closes it.
    block += ';';
    for (int a : m.acceleration) {
        appendInteger(block, a);
        block += ';';
    }
    appendScaled(block, m.temperature, 1);
    block += ';';
    appendScaled(block, m.humidity, 1);
    block += "-->";
    appendTwo(block, m.clock.day);
    block += '/';
    appendTwo(block, m.clock.month);
    block += '/';
    appendTwo(block, m.clock.year % 100);
    block += ' ';
    appendTwo(block, m.clock.hour);
    block += ':';
    appendTwo(block, m.clock.minute);
    block += ':';
    appendTwo(block, m.clock.second);
    block += "*\r\n";
    return block;
}

MemoryRecord SimulatedInstrument::memoryRecord(const Measurement& m) const {
    MemoryRecord r;
    for (int b = 0; b < m.bandCount && b < 4; ++b) {
        // Channel 1 of a four-band probe is scaled by block 2's divisor (1000), the rest by
        // block 1's (100); values are kept in hundredths.
        const long long scale = (b == 1 && memory_.block2.valid) ? 10 : 1;
        r.raw[b] = clampTo<std::uint16_t>(m.values[b] * scale);
    }
    r.battery = clampTo<std::int8_t>(roundToLong(m.battery / 4.06));
    r.temperature = clampTo<std::int8_t>(tenthsToUnits(m.temperature) + 40);
    r.humidity = clampTo<std::int8_t>(tenthsToUnits(m.humidity));
    for (std::size_t a = 0; a < 3; ++a)
        r.acceleration[a] = clampTo<std::int16_t>(m.acceleration[a]);
    r.instrumentTime = twoDigitTriple(m.clock.hour, m.clock.minute, m.clock.second);
    r.speedKnots = static_cast<float>(m.speedKnots) / 100.0f;
    r.gpsDate = twoDigitTriple(m.utc.day, m.utc.month, m.utc.year % 100);
    r.gpsTime = twoDigitTriple(m.utc.hour, m.utc.minute, m.utc.second);
    if (options_.has(Fault::VoidFixes) || options_.has(Fault::NoGpsSentence)) {
        r.latitude.noFix = true;
    } else {
        r.latitude = MemoryCoordinate::fromUnits(m.latitudeUnits, m.latitudeUnits < 0);
        r.longitude = MemoryCoordinate::fromUnits(m.longitudeUnits, m.longitudeUnits < 0);
    }
    return r;
}

void SimulatedInstrument::setProbe(const std::string& model, const std::string& calibrationDate) {
    probeModel_ = model;
    calibrationDate_ = calibrationDate;
    const std::int8_t unit = unitCode(options_.unit);
    ProbeBlock main;
    main.unitCode = unit;
    main.divisor = 100.0f;
    main.fullScale = 200.0f;
    main.minimumField = 0.2f;
    main.headCode = 0x21;
    main.name = model;
    memory_.block1 = main;
    if (bandCount() == 4) {
        // The 2140 MHz section of a four-band probe has its own, finer scale.
        ProbeBlock section = main;
        section.divisor = 1000.0f;
        section.fullScale = 20.0f;
        section.minimumField = 0.02f;
        section.headCode = 0x22;
        memory_.block2 = section;
    } else {
        memory_.block2 = ProbeBlock::none();
    }
}

// --- The serial line -----------------------------------------------------------------

bool SimulatedInstrument::unplugged(SimTime now) const {
    return (unpluggedAt_ && now >= *unpluggedAt_) ||
           (options_.has(Fault::Unplug) &&
            now - powerOn_ >= std::chrono::seconds(options_.parameter(Fault::Unplug)));
}

void SimulatedInstrument::holdStream(bool hold, SimTime now) {
    advance(now);
    if (streamHeld_ && !hold)
        nextBlockAt_ = std::max(nextBlockAt_, lastNow_ + options_.blockPeriod);
    streamHeld_ = hold;
}

void SimulatedInstrument::unplug(SimTime now) {
    if (!unpluggedAt_)
        unpluggedAt_ = now;
}

bool SimulatedInstrument::quiet(SimTime now) {
    return pending(now) == 0 && line_.empty();
}

void SimulatedInstrument::advance(SimTime now) {
    now = std::max(now, lastNow_);
    lastNow_ = now;
    while (!streamHeld_ && logging_ != LoggingState::Stopped && nextBlockAt_ <= now) {
        emitBlock(nextBlockAt_);
        nextBlockAt_ += options_.blockPeriod;
    }
    while (!line_.empty() && line_.front().at <= now) {
        readable_ += line_.front().bytes;
        line_.pop_front();
    }
}

void SimulatedInstrument::emitBlock(SimTime due) {
    const Measurement m = measurementAt(due);
    std::string block;
    if (logging_ == LoggingState::Paused) {
        MemoryRecord pause;
        pause.pauseFlag = 1;
        pause.temperature = 0;
        pause.instrumentTime = twoDigitTriple(m.clock.hour, m.clock.minute, m.clock.second);
        memory_.records.push_back(pause);
        block = "PAUSED\r\n*\r\n";
    } else {
        memory_.records.push_back(memoryRecord(m));
        block = blockText(m);
    }
    // What a silent instrument does not send is not kept either.
    if (!silent_ && !options_.blockLog.empty())
        std::ofstream(options_.blockLog, std::ios::app | std::ios::binary) << block;
    sendFrame(std::move(block), FrameKind::Block, due);
}

void SimulatedInstrument::putOnLine(std::string bytes, SimTime readyAt) {
    // One byte after the other: a chunk arrives when the line has carried all of it.
    const SimTime start = std::max(readyAt, lineFreeAt_);
    lineFreeAt_ = start + lineTime(bytes.size());
    line_.push_back({lineFreeAt_, std::move(bytes)});
}

void SimulatedInstrument::sendFrame(std::string frame, FrameKind kind, SimTime readyAt) {
    if (silent_)
        return;
    if (kind == FrameKind::Raw) {
        for (std::size_t at = 0; at < frame.size(); at += dumpPiece)
            putOnLine(frame.substr(at, dumpPiece), readyAt);
        return;
    }
    if (kind == FrameKind::Answer && options_.has(Fault::AnswersWithoutHash) && !frame.empty() &&
        frame[0] == '#')
        frame.erase(0, 1);
    if (options_.has(Fault::GarbageBetweenFrames)) {
        std::string noise;
        for (std::size_t n = 1 + faultRandom_() % 8; n > 0; --n)
            noise += noiseBytes[faultRandom_() % noiseBytes.size()];
        frame.insert(0, noise);
    }
    // Halfway through the frame: whatever follows it in the same read is lost to the
    // program, the frame end included.
    const bool nul = options_.has(Fault::NulInChunk) ||
                     (options_.has(Fault::NulInBlocks) && kind == FrameKind::Block);
    if (nul && frame.size() > 1)
        frame.insert(frame.size() / 2, 1, '\0');
    if (options_.has(Fault::SplitFrames) && frame.size() > 1) {
        // Two to four pieces, each 5 to 25 ms after the previous one: a short answer is
        // still complete within the program's 100 ms poll.
        const std::size_t pieces = std::min<std::size_t>(2 + faultRandom_() % 3, frame.size());
        std::vector<std::size_t> cuts;
        while (cuts.size() < pieces - 1) {
            const std::size_t cut = 1 + faultRandom_() % (frame.size() - 1);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end())
                cuts.push_back(cut);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(frame.size());
        std::size_t from = 0;
        SimTime at = readyAt;
        for (std::size_t cut : cuts) {
            putOnLine(frame.substr(from, cut - from), at);
            from = cut;
            at = lineFreeAt_ + SimTime(5 + faultRandom_() % 21);
        }
        return;
    }
    putOnLine(std::move(frame), readyAt);
}

void SimulatedInstrument::answer(const std::string& text, SimTime readyAt) {
    sendFrame(text + "*\r\n", FrameKind::Answer, readyAt);
}

std::size_t SimulatedInstrument::pending(SimTime now) {
    if (unplugged(now))
        return 0;
    advance(now);
    return readable_.size() - readOffset_;
}

std::string SimulatedInstrument::read(std::size_t n, SimTime now) {
    const std::size_t available = pending(now);
    const std::size_t count = std::min(n, available);
    std::string out = readable_.substr(readOffset_, count);
    readOffset_ += count;
    if (readOffset_ == readable_.size()) {
        readable_.clear();
        readOffset_ = 0;
    } else if (readOffset_ > (1u << 20)) {
        readable_.erase(0, readOffset_);
        readOffset_ = 0;
    }
    return out;
}

void SimulatedInstrument::purgeInput(SimTime now) {
    advance(now);
    readable_.clear();
    readOffset_ = 0;
}

std::optional<SimTime> SimulatedInstrument::nextEvent(SimTime now) const {
    if (unplugged(now))
        return std::nullopt;
    std::optional<SimTime> next;
    if (!line_.empty())
        next = line_.front().at;
    if (logging_ != LoggingState::Stopped && !silent_ && !streamHeld_ &&
        (!next || nextBlockAt_ < *next))
        next = nextBlockAt_;
    if (options_.has(Fault::Unplug)) {
        const SimTime unplugAt = powerOn_ + std::chrono::seconds(options_.parameter(Fault::Unplug));
        if (!next || unplugAt < *next)
            next = unplugAt;
    }
    if (unpluggedAt_ && (!next || *unpluggedAt_ < *next))
        next = *unpluggedAt_;
    if (next && *next < now)
        next = now;
    return next;
}

// --- Commands ------------------------------------------------------------------------

void SimulatedInstrument::receive(std::string_view bytes, SimTime now) {
    if (unplugged(now))
        return;
    advance(now);
    input_.append(bytes.data(), bytes.size());
    for (;;) {
        const std::size_t star = input_.find('*');
        if (star == std::string::npos)
            break;
        const std::size_t start = input_.rfind("#BM", star);
        if (start == std::string::npos) {
            input_.erase(0, star + 1); // a '*' outside any command
            continue;
        }
        const std::string command = input_.substr(start, star + 1 - start);
        input_.erase(0, star + 1);
        handleCommand(command, now);
    }
    // Noise without a frame end must not pile up: keep only a possible command head.
    if (input_.size() > 4096) {
        const std::size_t start = input_.rfind('#');
        input_ = start == std::string::npos || input_.size() - start > 256 ? std::string()
                                                                           : input_.substr(start);
    }
}

void SimulatedInstrument::handleCommand(const std::string& command, SimTime now) {
    commands_.push_back(command);
    // Lets a test that reaches the instrument through a front see what it was sent.
    if (!options_.commandLog.empty())
        std::ofstream(options_.commandLog, std::ios::app | std::ios::binary) << command << '\n';
    if (options_.has(Fault::SilentAfter) &&
        static_cast<long long>(commands_.size()) > options_.parameter(Fault::SilentAfter))
        silent_ = true;
    if (silent_)
        return;

    const std::string code = command.substr(3, command.size() - 4);
    const SimTime soon = now + processingTime;

    if (code == "$MDM0" || code == "$MDM1") {
        wifiOn_ = code == "$MDM1" || options_.has(Fault::WifiStaysOn);
        answer(std::string("#BM MDM=") + (wifiOn_ ? "1" : "0"), soon);
    } else if (code == "SSWIO") {
        answer(std::string("#BM SWI=") + (wifiOn_ ? "1" : "0"), soon);
    } else if (code == "?MDM") {
        answer(std::string("#BM MDM=") + (wifiOn_ ? "1" : "0"), soon);
    } else if (code == "?MES") {
        // Also ends a running or paused measurement stream.
        logging_ = LoggingState::Stopped;
        answer("#BM MES=" + measurementFields(measurementAt(now)), soon);
    } else if (code == "?IDNF") {
        answer("#BM IDN=Area Monitor;Tavrin-VQ," + options_.instrumentModel + ";FW " +
                   options_.firmwareVersion + " " + options_.firmwareDate + ";" +
                   options_.serialNumber,
               soon);
    } else if (code == "?PRB") {
        ++probeQueries_;
        if (options_.has(Fault::ProbeExchange) &&
            probeQueries_ == options_.parameter(Fault::ProbeExchange) + 1)
            setProbe(otherProbe(probeModel_), "03/02/20");
        // Model and calibration date, then unit, minimum and full scale after the one ';'.
        answer("#BM PRB=" + probeModel_ + ":" + calibrationDate_ + ";" + options_.unit +
                   (bandCount() == 4 ? ":0.20:200.00" : ":0.20:100.00"),
               soon);
    } else if (code == "SMBSv") {
        if (logging_ == LoggingState::Stopped)
            nextBlockAt_ = now + options_.blockPeriod;
        logging_ = LoggingState::Running;
    } else if (code == "SMPA") {
        if (logging_ == LoggingState::Running)
            logging_ = LoggingState::Paused;
    } else if (code == "SEEM") {
        const bool refused =
            options_.has(Fault::RefusedErase) && options_.parameter(Fault::RefusedErase) == 1;
        if (!refused)
            memory_.records.clear();
        answer(refused ? "#BM EEM=ERR" : "#BM EEM=OK", now + options_.eraseTime);
    } else if (code == "SERM") {
        const bool refused =
            options_.has(Fault::RefusedErase) && options_.parameter(Fault::RefusedErase) == 2;
        answer(refused ? "#BM ERM=ERR" : "#BM ERM=OK", soon);
    } else if (code.compare(0, 5, "SCLD ") == 0) {
        // The date is set, the time of day runs on.
        int day = 0, month = 0, year = 0;
        CivilTime c = fromMillis(clockAt(now));
        bool good = parseDotted(std::string_view(code).substr(5), day, month, year) && month >= 1 &&
                    month <= 12;
        if (good) {
            c.day = day;
            c.month = month;
            c.year = 2000 + year;
            const CivilTime check = fromMillis(toMillis(c));
            good = check.day == day && check.month == month;
        }
        if (good) {
            clockOffsetMillis_ = toMillis(c) - utcAt(now);
            answer("#BM CLD=" + dotted(day, month, year), soon);
        } else {
            answer("#BM CLD=ERR", soon);
        }
    } else if (code.compare(0, 5, "SCLT ") == 0) {
        int hour = 0, minute = 0, second = 0;
        if (parseDotted(std::string_view(code).substr(5), hour, minute, second) && hour < 24 &&
            minute < 60 && second < 60) {
            CivilTime c = fromMillis(clockAt(now));
            c.hour = hour;
            c.minute = minute;
            c.second = second;
            c.millisecond = 0;
            clockOffsetMillis_ = toMillis(c) - utcAt(now);
            // The echo: the clock as it now reads, time first, then the date.
            std::int64_t echoed = clockAt(now);
            if (options_.has(Fault::WrongClockEcho))
                echoed -= 1000;
            const CivilTime e = fromMillis(echoed);
            answer("#BM CLT=" + dotted(e.hour, e.minute, e.second) + ";" +
                       dotted(e.day, e.month, e.year % 100),
                   soon);
        } else {
            answer("#BM CLT=ERR", soon);
        }
    } else if (code == "?MBR") {
        sendFrame(memory_.bytes(), FrameKind::Raw, soon);
    }
    // Anything else is ignored, as the instrument does: an answer could be echoed back by
    // a terminal left in echo mode and be taken for a command again.
}

} // namespace kestrova::sim
