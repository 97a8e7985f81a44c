/*
 * Plays the field monitor on the caller's clock: a drive along the route, the field met on it, a
 * timed block stream and a record memory. Calls that take or count bytes first go through
 * advance(), which makes a block and a memory record for each due time passed, then lets the
 * serial line deliver. The measurements depend only on the options, the clock offset, the mounted
 * probe and the time asked for, so the rhythm of polling does not change them. An unplugged
 * converter stops the byte traffic, and replug() later adds the records missed meanwhile.
 */
#include "SimulatedInstrument.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova::sim {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double metresPerSecondPerKnot = 0.514444;
// Raw accelerometer counts for one g; the third axis rests around this value in measurementAt().
constexpr double countsPerG = 590.0;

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

// The code is the position in the list, so "mT" gives 2; a unit not listed gives 5.
std::int8_t unitCode(const std::string& unit) {
    static const char* const units[] = {"V/m", "A/m", "mT", "kV/m", "uT"};
    for (std::int8_t code = 0; code < 5; ++code)
        if (unit == units[code])
            return code;
    return 5;
}

// Scrambles 64 bits so that neighbouring inputs give unrelated outputs. The unsigned arithmetic
// wraps by design.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

// Members are built in the order of their declaration, so options_ comes first and the rest read
// it, not the moved-from parameter. setProbe() waits for the body because it fills memory_, the
// last member.
SimulatedInstrument::SimulatedInstrument(SimulatorOptions options, SimTime powerOn)
    : options_(std::move(options)), route_(options_.route), powerOn_(powerOn), lastNow_(powerOn),
      encoder_(options_), line_(options_, mix(options_.seed ^ 0x51A7E), powerOn), commands_(*this),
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

void SimulatedInstrument::setClock(std::int64_t clockMillis, SimTime now) {
    // Only the offset changes; UTC runs on untouched. Setting 11:00:05 when UTC is 10:00:00 of
    // that day stores 3605000 ms.
    clockOffsetMillis_ = clockMillis - utcAt(now);
}

int SimulatedInstrument::bandCount() const {
    // The fourth character of the probe model; a four-band probe fills all four fields.
    return probeModel_.size() > 3 && probeModel_[3] == '4' ? 4 : 1;
}

// A hash of seed, key and time instead of a running generator: asking twice, or in another order,
// gives the same number. Each quantity needs its own key, or two would move together.
double SimulatedInstrument::noise(std::uint64_t key, SimTime t) const {
    const std::uint64_t bits =
        mix(options_.seed ^ mix(key ^ mix(static_cast<std::uint64_t>(t.count()))));
    // The top 53 bits divided by 2^53, which a double holds exactly, so 1.0 is never reached.
    return static_cast<double>(bits >> 11) / 9007199254740992.0; // [0, 1)
}

double SimulatedInstrument::distanceAt(SimTime t) const {
    const double s = std::max<double>(0.0, (t - powerOn_).count() / 1000.0);
    const double mean = options_.speed;
    // speed(s) = mean + mean/2 * cos(2 pi s / P): never below half the mean.
    const double omega = 2 * pi / speedSwingSeconds;
    // The integral of the speed from power-on. With a mean of 9 m/s, after 30 s the sine is 1 and
    // the distance 270 + 85.9 = 355.9 m.
    return mean * s + 0.5 * mean * std::sin(omega * s) / omega;
}

Measurement SimulatedInstrument::measurementAt(SimTime t) const {
    Measurement m;
    const double s = std::max<double>(0.0, (t - powerOn_).count() / 1000.0);
    const double omega = 2 * pi / speedSwingSeconds;
    const double distance = distanceAt(t);
    const double speed = options_.speed * (1.0 + 0.5 * std::cos(omega * s));
    // The derivative of the speed above; change one formula here or in distanceAt() and the others
    // must follow.
    const double acceleration = -0.5 * options_.speed * omega * std::sin(omega * s);

    m.bandCount = bandCount();
    // Bounds given the wrong way round are swapped here.
    const double low = std::min(options_.fieldMin, options_.fieldMax);
    const double high = std::max(options_.fieldMin, options_.fieldMax);
    // Zero at multiples of 700 m and one halfway between; the cube narrows the bump. At 175 m the
    // bracket is 0.5, so the bump is 0.125.
    const double bump = std::pow(0.5 - 0.5 * std::cos(2 * pi * distance / widebandWavelength), 3.0);
    // Noise of up to 3 percent either way, clamped so that the field stays between its bounds.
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
    // Index 0 is the wideband value, so band b uses share b - 1. A one-band probe skips this loop.
    for (int b = 1; b < m.bandCount; ++b)
        m.values[b] = std::min(m.values[0], roundToLong(wideband * share[b - 1] * scale * 100.0));
    m.unit = options_.unit;

    if (options_.has(Fault::LowBattery)) {
        static constexpr long lowReadings[] = {344, 346, 347};
        const long long period = std::max<long long>(1, options_.blockPeriod.count());
        // Whole periods since power-on pick the reading, so successive blocks step through the
        // list. Adding 3 keeps the index from going negative for a time before power-on.
        m.battery = lowReadings[((t - powerOn_).count() / period % 3 + 3) % 3];
    } else {
        // Full at 4.05 V, a hundredth of a volt less every five minutes, never below 3.60.
        m.battery = std::max(360L, 405L - static_cast<long>(s / 300.0));
    }

    const Route::Place place = route_.at(distance);
    // 600000 units to a degree, that is ten-thousandths of a minute: 52.5 degrees gives 31500000.
    m.latitudeUnits = roundToLong(place.position.latitude * 600000.0);
    m.longitudeUnits = roundToLong(place.position.longitude * 600000.0);
    m.speedKnots = roundToLong(speed / metresPerSecondPerKnot * 100.0);
    // Tenths of a degree. The remainder comes after rounding, since 359.97 rounds to 3600 and must
    // read 0.
    m.course = roundToLong(place.course * 10.0) % 3600;

    // The drive shows on the first axis only: at a mean of 9 m/s it swings by about 14 counts,
    // under noise of up to 20.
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
    return encoder_.measurementFields(m);
}

std::string SimulatedInstrument::blockText(const Measurement& m) const {
    return encoder_.blockText(m);
}

MemoryRecord SimulatedInstrument::memoryRecord(const Measurement& m) const {
    // The encoder is told whether a second probe section is valid, so records follow the probe
    // mounted when they are made.
    return encoder_.memoryRecord(m, memory_.block2.valid);
}

void SimulatedInstrument::setProbe(const std::string& model, const std::string& calibrationDate) {
    // Set before bandCount() is asked below, which reads the model from here.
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
        // Clears the section a four-band probe mounted earlier may have left.
        memory_.block2 = ProbeBlock::none();
    }
}

// --- The stream ----------------------------------------------------------------------

void SimulatedInstrument::startStream(SimTime now) {
    // Resuming a paused stream keeps its rhythm.
    if (logging_ == LoggingState::Stopped)
        nextBlockAt_ = now + options_.blockPeriod;
    logging_ = LoggingState::Running;
}

void SimulatedInstrument::pauseStream() {
    if (logging_ == LoggingState::Running)
        logging_ = LoggingState::Paused;
}

void SimulatedInstrument::stopStream() {
    // nextBlockAt_ may go stale here; startStream() sets it anew when it leaves Stopped.
    logging_ = LoggingState::Stopped;
}

void SimulatedInstrument::advance(SimTime now) {
    // A caller's time that runs backwards is held at the latest one seen.
    now = std::max(now, lastNow_);
    lastNow_ = now;
    // Catches up on each missed period at its own due time: with a period of 1000, a block due at
    // 5000 and now 7200, blocks are made for 5000, 6000 and 7000. The period must be above zero or
    // this never ends.
    while (!streamHeld_ && logging_ != LoggingState::Stopped && nextBlockAt_ <= now) {
        emitBlock(nextBlockAt_);
        nextBlockAt_ += options_.blockPeriod;
    }
    // After the loop, so that blocks just queued can arrive in this same call.
    line_.deliver(now);
}

void SimulatedInstrument::emitBlock(SimTime due) {
    const Measurement m = measurementAt(due);
    std::string block;
    if (logging_ == LoggingState::Paused) {
        // The record is stored even when the line is silent.
        memory_.records.push_back(MeasurementEncoder::pauseRecord(m));
        block = MeasurementEncoder::pausedBlockText();
    } else {
        memory_.records.push_back(memoryRecord(m));
        block = encoder_.blockText(m);
    }
    // What a silent instrument does not send is not reported either.
    if (observer_ && !line_.silent())
        observer_->blockSent(block);
    line_.send(std::move(block), SerialLine::FrameKind::Block, due);
}

void SimulatedInstrument::reportCommand(const std::string& command) {
    if (observer_)
        observer_->commandReceived(command);
}

// --- The front ends' calls -----------------------------------------------------------

bool SimulatedInstrument::unplugged(SimTime now) const {
    // Either unplug() was called or the fault's seconds have passed; replug() ends both.
    return (unpluggedAt_ && now >= *unpluggedAt_) ||
           (options_.has(Fault::Unplug) && !replugged_ &&
            now - powerOn_ >= std::chrono::seconds(options_.parameter(Fault::Unplug)));
}

void SimulatedInstrument::holdStream(bool hold, SimTime now) {
    // Settles what was due up to now under the old hold state before that changes.
    advance(now);
    if (streamHeld_ && !hold)
        nextBlockAt_ = std::max(nextBlockAt_, lastNow_ + options_.blockPeriod);
    streamHeld_ = hold;
}

void SimulatedInstrument::unplug(SimTime now) {
    // A second call keeps the first moment.
    if (!unpluggedAt_)
        unpluggedAt_ = now;
}

void SimulatedInstrument::replug(SimTime now) {
    if (!unplugged(now))
        return;
    now = std::max(now, lastNow_);
    // The loop of advance() without its sending: the missed periods become records, but no blocks
    // reach the line or the observer.
    while (!streamHeld_ && logging_ != LoggingState::Stopped && nextBlockAt_ <= now) {
        const Measurement m = measurementAt(nextBlockAt_);
        memory_.records.push_back(logging_ == LoggingState::Paused
                                      ? MeasurementEncoder::pauseRecord(m)
                                      : memoryRecord(m));
        nextBlockAt_ += options_.blockPeriod;
    }
    // What was on its way when the cable went is lost with it.
    line_.deliver(now);
    line_.dropArrived();
    lastNow_ = now;
    unpluggedAt_.reset();
    // Switches the fault off for good, even when unplug() was the cause.
    replugged_ = true;
}

bool SimulatedInstrument::quiet(SimTime now) {
    return pending(now) == 0 && line_.idle();
}

void SimulatedInstrument::receive(std::string_view bytes, SimTime now) {
    if (unplugged(now))
        return;
    // Blocks due before the command are queued ahead of its answer.
    advance(now);
    commands_.receive(bytes, now);
}

std::size_t SimulatedInstrument::pending(SimTime now) {
    // Returns without advancing, so the periods missed while unplugged are left for replug() to
    // record.
    if (unplugged(now))
        return 0;
    advance(now);
    return line_.readable();
}

std::string SimulatedInstrument::read(std::size_t n, SimTime now) {
    const std::size_t available = pending(now);
    return line_.read(std::min(n, available));
}

void SimulatedInstrument::purgeInput(SimTime now) {
    advance(now);
    line_.dropArrived();
}

std::optional<SimTime> SimulatedInstrument::nextEvent(SimTime now) const {
    if (unplugged(now))
        return std::nullopt;
    std::optional<SimTime> next = line_.nextArrival();
    if (logging_ != LoggingState::Stopped && !line_.silent() && !streamHeld_ &&
        (!next || nextBlockAt_ < *next))
        next = nextBlockAt_;
    if (options_.has(Fault::Unplug)) {
        const SimTime unplugAt = powerOn_ + std::chrono::seconds(options_.parameter(Fault::Unplug));
        if (!next || unplugAt < *next)
            next = unplugAt;
    }
    if (unpluggedAt_ && (!next || *unpluggedAt_ < *next))
        next = *unpluggedAt_;
    // Something overdue counts as due now, so a caller never gets a time in the past.
    if (next && *next < now)
        next = now;
    return next;
}

} // namespace kestrova::sim
