#!/usr/bin/env python3
"""Writes the bundled sample data: a session log and a memory dump of a short survey drive.

    python3 examples/make_examples.py                  # the committed example files
    python3 examples/make_examples.py --records 100000 --moving-only \\
        --out bench/data --nmea bench/data/survey.nmea # benchmark input

Standard library only and deterministic: the same options always give the same bytes.
The formats are described in examples/README.md.
"""

import argparse
import datetime
import math
import os
import random
import struct
import sys

SEED = 470
DEFAULT_SESSION_RECORDS = 48
DEFAULT_MEMORY_RECORDS = 50
PROBE = "EZ-4K-72"
CALIBRATION_DATE = "12/11/19"
UTC_OFFSET_S = 3600  # the instrument clock runs on Italian winter time, the receiver on UTC

METRES_PER_DEGREE = 111320.0
KNOTS_PER_MPS = 1.0 / 0.514444
UNITS_PER_DEGREE = 600000  # positions are kept in 0.0001 minute


# ----------------------------------------------------------------------------------------
# The drive: a car wandering around a town centre at 8-13 m/s, one fix per second.

class Drive:
    def __init__(self, rng, lat, lon, heading, radius_m=4000.0):
        self.rng = rng
        self.lat0, self.lon0 = lat, lon
        self.lat, self.lon = lat, lon
        self.heading = heading
        self.speed = 10.0
        self.radius = radius_m

    def _offset_m(self):
        north = (self.lat - self.lat0) * METRES_PER_DEGREE
        east = (self.lon - self.lon0) * METRES_PER_DEGREE * math.cos(math.radians(self.lat0))
        return north, east

    def step(self, moving=True):
        """Advances one second; returns the speed in m/s (0 when standing)."""
        if not moving:
            return 0.0
        rng = self.rng
        self.speed = min(13.0, max(8.0, self.speed + rng.gauss(0.0, 0.6)))
        turn = rng.gauss(0.0, 3.0)
        if rng.random() < 0.03:  # a junction
            turn += rng.choice((-90.0, 90.0))
        north, east = self._offset_m()
        if math.hypot(north, east) > self.radius:  # keep to the town: steer back to the centre
            home = math.degrees(math.atan2(-east, -north)) % 360.0
            diff = (home - self.heading + 540.0) % 360.0 - 180.0
            turn = max(-20.0, min(20.0, diff))
        self.heading = (self.heading + turn) % 360.0
        d = self.speed
        self.lat += d * math.cos(math.radians(self.heading)) / METRES_PER_DEGREE
        self.lon += d * math.sin(math.radians(self.heading)) / (
            METRES_PER_DEGREE * math.cos(math.radians(self.lat)))
        return self.speed


def position_units(x):
    """Non-negative decimal degrees -> whole 0.0001-minute units."""
    return int(round(abs(x) * UNITS_PER_DEGREE))


def nmea_coordinate(x, degree_digits):
    u = position_units(x)
    return "%0*d%02d.%04d" % (degree_digits, u // UNITS_PER_DEGREE,
                              u % UNITS_PER_DEGREE // 10000, u % 10000)


def nmea_checksum(body):
    c = 0
    for ch in body.encode("ascii"):
        c ^= ch
    return "%02X" % c


def clock(seconds):
    """Time of day of a count of seconds from the first day's midnight."""
    seconds %= 86400
    return seconds // 3600, seconds // 60 % 60, seconds % 60


def day_of(first_day, seconds):
    """(day, month, two-digit year) of a count of seconds from first_day's midnight."""
    d = first_day + datetime.timedelta(days=seconds // 86400)
    return d.day, d.month, d.year % 100


# ----------------------------------------------------------------------------------------
# Field values: a background level with two base stations passed on each 97-second lap.

def field_values(rng, k):
    phase = k % 97
    wb = 0.35 + 2.9 * math.exp(-((phase - 7) / 2.5) ** 2) \
        + 1.9 * math.exp(-((phase - 38) / 3.0) ** 2) + rng.uniform(0.0, 0.08)
    e2 = wb * rng.uniform(0.40, 0.50)   # 2140 MHz
    e3 = wb * rng.uniform(0.25, 0.32)   # 1840 MHz
    e4 = wb * rng.uniform(0.20, 0.27)   # 940 MHz
    return wb, e2, e3, e4


def battery_volts(k):
    return 3.98 - 0.01 * ((k // 12) % 40)


class Sample:
    """One measurement as both outputs need it."""

    def __init__(self, rng, k, t_utc, first_day, drive, speed, fix=True):
        self.k = k
        self.t = t_utc  # seconds from first_day's midnight, UTC
        self.date = day_of(first_day, t_utc)  # (day, month, year), UTC
        self.local_date = day_of(first_day, t_utc + UTC_OFFSET_S)
        self.lat, self.lon = drive.lat, drive.lon
        self.speed = speed
        self.course = drive.heading
        self.fix = fix
        self.values = field_values(rng, k)
        self.battery = battery_volts(k)
        self.acc = (int(round(rng.gauss(0, 25))), int(round(rng.gauss(0, 25))),
                    int(round(590 + rng.gauss(0, 15))))
        self.temperature = 23.4 + 0.02 * (k % 100) + rng.uniform(-0.1, 0.1)
        self.humidity = 41.0 + rng.uniform(-1.5, 1.5)
        self.sentence = None  # the RMC sentence as logged

    def rmc(self, empty_when_void=False):
        h, m, s = clock(self.t)
        d, mo, y = self.date
        status = "A" if self.fix else "V"
        mode = "A" if self.fix else "N"
        if not self.fix and empty_when_void:
            fields = ["%02d%02d%02d.00" % (h, m, s), status, "", "", "", "", "", "",
                      "%02d%02d%02d" % (d, mo, y), "", "", mode]
        else:
            fields = ["%02d%02d%02d.00" % (h, m, s), status,
                      nmea_coordinate(self.lat, 2), "N", nmea_coordinate(self.lon, 3), "E",
                      "%.2f" % (self.speed * KNOTS_PER_MPS), "%.1f" % self.course,
                      "%02d%02d%02d" % (d, mo, y), "", "", mode]
        body = "GPRMC," + ",".join(fields)
        return "$" + body + "*" + nmea_checksum(body)


# ----------------------------------------------------------------------------------------
# Session log: the answers of the connection sequence as received, then one line per
# measurement block ("\r\n" of the block replaced by ";", then "\r\n").

def answer(text):
    return text + "*\r\n"


def idle_measurement(rng):
    return answer("#BM MES=%.2f;%.2f;%.2f;%.2f;V/m;%.2fV" % (
        0.38 + rng.uniform(0, 0.05), 0.15 + rng.uniform(0, 0.03), 0.10 + rng.uniform(0, 0.02),
        0.08 + rng.uniform(0, 0.02), 3.98))


def probe_answer():
    return answer("#BM PRB=%s:%s;V/m" % (PROBE, CALIBRATION_DATE))


def block_line(s, empty_when_void=False):
    d, mo, y = s.local_date
    h, m, sec = clock(s.t + UTC_OFFSET_S)
    wb, e2, e3, e4 = s.values
    measurement = "MES=%.2f;%.2f;%.2f;%.2f;V/m;%.2fV" % (wb, e2, e3, e4, s.battery)
    # The instrument's third line carries acceleration, climate and its own clock; the
    # block's end mark "*" closes it.
    extended = ";%d;%d;%d;%.1f;%.1f-->%02d/%02d/%02d %02d:%02d:%02d*" % (
        s.acc[0], s.acc[1], s.acc[2], s.temperature, s.humidity, d, mo, y, h, m, sec)
    s.sentence = s.rmc(empty_when_void)
    block = measurement + "\r\n" + s.sentence + "\r\n" + extended + "\r\n"
    return block.replace("\r\n", ";") + "\r\n"


def session_plan(n, moving_only):
    """Which block indexes stand still, lose the fix, and after which one the pause comes."""
    if moving_only:
        return set(), {}, None
    standing = set(range(n * 25 // 100, n * 25 // 100 + 4))
    void = {n * 48 // 100: True, n * 48 // 100 + 1: False}  # True: receiver empties the fields
    pause_after = n * 65 // 100 - 1
    return standing, void, pause_after


def make_session(n, moving_only, seed):
    rng = random.Random(seed)
    drive = Drive(rng, 45.6872, 9.6686, 62.0)  # Bergamo
    first_day = datetime.date(2020, 3, 5)
    t = 9 * 3600 + 7 * 60 + 3

    out = []
    # Connection at start-up: wifi module off, presence poll, identity, start-up poll,
    # wifi switch-off, probe.
    out.append(answer("#BM MDM=0"))
    out.append(idle_measurement(rng))
    out.append(answer("#BM IDN=Area Monitor;Tavrin-VQ,ZMR-Q470-00;FW 1.86 14/01/20;241Q0417"))
    out.append(idle_measurement(rng))
    out.append(answer("#BM MDM=0"))
    out.append(answer("#BM SWI=0"))
    out.append(answer("#BM MDM=0"))
    out.append(probe_answer())
    # Start: probe check, memory erase in two steps, then the stream.
    out.append(probe_answer())
    out.append(answer("#BM EEM=OK"))
    out.append(answer("#BM ERM=OK"))

    standing, void, pause_after = session_plan(n, moving_only)
    samples = []
    for k in range(n):
        speed = drive.step(moving=k not in standing or k == min(standing))
        if k in standing:
            speed = 0.0
        s = Sample(rng, k, t, first_day, drive, speed, fix=k not in void)
        samples.append(s)
        out.append(block_line(s, empty_when_void=void.get(k, False)))
        t += 1
        if k == pause_after:
            # Pause: the instrument reports the pause once a second; the operator sets the
            # clock (status text without a line end), then presses Start, which checks the
            # probe again before the stream resumes.
            for p in range(3):
                if p == 2:
                    h, m, sec = clock(t + UTC_OFFSET_S)
                    out.append("Instrument time updated %02d.%02d.%02d - %02d/%02d/%02d" % (
                        (h, m, sec) + day_of(first_day, t + UTC_OFFSET_S)))
                out.append("PAUSED\r\n*\r\n".replace("\r\n", ";") + "\r\n")
                t += 1
                drive.step()
            out.append(probe_answer())
            t += 1
            drive.step()
    return "".join(out).encode("ascii"), samples


# ----------------------------------------------------------------------------------------
# Memory dump: 1024-byte header with two probe blocks, then 64-byte records.

def probe_block(divisor, full_scale, minimum, head_code, name):
    b = bytearray(256)
    b[0] = 0x64
    b[2] = 0  # unit code: V/m
    struct.pack_into("<f", b, 6, divisor)
    struct.pack_into("<f", b, 10, full_scale)
    struct.pack_into("<f", b, 60, minimum)
    b[85] = head_code
    raw = name.encode("ascii")[:41]
    b[215:215 + len(raw)] = raw
    return bytes(b)


def dump_header():
    header = bytearray(1024)
    header[0:256] = probe_block(100.0, 200.0, 0.2, 0x21, PROBE)      # wideband, 940, 1840 MHz
    header[256:512] = probe_block(1000.0, 20.0, 0.02, 0x22, PROBE)   # 2140 MHz section
    header[512:1024] = b"\xff" * 512                                 # erased, not used
    return bytes(header)


def dump_coordinate(x, no_fix=False):
    u = position_units(x)
    degrees, rest = u // UNITS_PER_DEGREE, u % UNITS_PER_DEGREE
    flags = (rest // 10000) & 0x3F
    if x < 0:
        flags |= 0x80
    if no_fix:
        flags |= 0x40
    return struct.pack("<BBH", flags, degrees, rest % 10000)


def raw_count(value, divisor):
    return max(0, min(0xFFFF, int(round(value * divisor))))


def dump_record(s, gps_date=None, no_fix=False, position=True):
    r = bytearray(64)
    wb, e2, e3, e4 = s.values
    struct.pack_into("<HHHH", r, 0, raw_count(wb, 100.0), raw_count(e2, 1000.0),
                     raw_count(e3, 100.0), raw_count(e4, 100.0))
    struct.pack_into("<b", r, 8, int(round(s.battery / 0.0406)))
    struct.pack_into("<b", r, 14, int(round(s.temperature)) + 40)
    struct.pack_into("<b", r, 15, int(round(s.humidity)))
    struct.pack_into("<hhh", r, 16, *s.acc)
    r[24:30] = b"%02d%02d%02d" % clock(s.t + UTC_OFFSET_S)
    struct.pack_into("<f", r, 32, s.speed * KNOTS_PER_MPS)
    r[40:46] = gps_date if gps_date is not None else b"%02d%02d%02d" % s.date
    r[48:54] = b"%02d%02d%02d" % clock(s.t) if position else b"      "
    if position:
        r[56:60] = dump_coordinate(s.lat, no_fix)
        r[60:64] = dump_coordinate(s.lon)
    else:
        r[56:60] = dump_coordinate(0.0, no_fix)
        r[60:64] = dump_coordinate(0.0)
    return bytes(r)


def pause_record(t):
    r = bytearray(64)
    r[12] = 1
    r[24:30] = b"%02d%02d%02d" % clock(t + UTC_OFFSET_S)
    return bytes(r)


def make_memory(n, moving_only, seed):
    rng = random.Random(seed + 1)
    drive = Drive(rng, 45.6945, 9.6574, 140.0)  # Bergamo, the same town on the next day
    first_day = datetime.date(2020, 3, 6)
    t = 14 * 3600 + 20 * 60

    if moving_only:
        cold, standing, bad_date, pause_at = None, set(), None, None
    else:
        cold = 0                                  # receiver not ready: no date, no fix
        standing = set(range(n * 30 // 100, n * 30 // 100 + 3))
        bad_date = n * 55 // 100                  # date field damaged, position fine
        pause_at = n * 70 // 100

    records = []
    for k in range(n):
        if k == pause_at:
            records.append(pause_record(t))
            t += 4  # paused for a few seconds while driving on
            for _ in range(4):
                drive.step()
            continue
        speed = drive.step(moving=k not in standing or k == min(standing))
        if k in standing:
            speed = 0.0
        s = Sample(rng, k, t, first_day, drive, speed)
        if k == cold:
            records.append(dump_record(s, gps_date=b"      ", no_fix=True, position=False))
        elif k == bad_date:
            records.append(dump_record(s, gps_date=b"06 320"))
        else:
            records.append(dump_record(s))
        t += 1
    return dump_header() + b"".join(records)


# ----------------------------------------------------------------------------------------

def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--records", type=int, default=None,
                        help="measurement blocks in the session log and records in the dump "
                             "(default %d and %d)" % (DEFAULT_SESSION_RECORDS,
                                                      DEFAULT_MEMORY_RECORDS))
    parser.add_argument("--out", default=here,
                        help="folder for survey-session.txt and survey-memory.bin "
                             "(default: this script's folder)")
    parser.add_argument("--moving-only", action="store_true",
                        help="a valid fix at a new position in every record: no standing "
                             "stretch, void fixes, pause or damaged dates (for benchmarks)")
    parser.add_argument("--nmea", metavar="FILE",
                        help="also write the session log's fixes as bare $GPRMC sentences, "
                             "one per line, CR LF")
    parser.add_argument("--seed", type=int, default=SEED, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    session_n = args.records if args.records is not None else DEFAULT_SESSION_RECORDS
    memory_n = args.records if args.records is not None else DEFAULT_MEMORY_RECORDS
    if session_n < 1 or (not args.moving_only and session_n < 12):
        parser.error("--records must be at least 12 (at least 1 with --moving-only)")

    os.makedirs(args.out, exist_ok=True)
    session, samples = make_session(session_n, args.moving_only, args.seed)
    with open(os.path.join(args.out, "survey-session.txt"), "wb") as f:
        f.write(session)
    with open(os.path.join(args.out, "survey-memory.bin"), "wb") as f:
        f.write(make_memory(memory_n, args.moving_only, args.seed))
    if args.nmea:
        nmea_dir = os.path.dirname(os.path.abspath(args.nmea))
        os.makedirs(nmea_dir, exist_ok=True)
        with open(args.nmea, "wb") as f:
            f.write("".join(s.sentence + "\r\n" for s in samples).encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
