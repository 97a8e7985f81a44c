#!/usr/bin/env bash
# Export benchmark: 100,000 records (four bands, a new position every record) as a session
# log and as a memory dump; times parse, GPX and KML separately, measures peak memory, and
# runs gpsbabel on the same fixes as bare $GPRMC sentences for comparison.
# Usage: bench/run.sh [RECORDS] [RUNS]       (defaults 100000 and 5)
#
# Live acquisition benchmark: the monitoring window acquiring from the simulated instrument
# on the offscreen platform: processor time over 60 s at one block a second, latency from
# a block's end on the port to its value on screen (200 blocks), and memory over MINUTES
# at 20 blocks a second with the session log written.
# Usage: bench/run.sh acquisition [MINUTES]   (default 20)
#
# Soak: MINUTES at 20 blocks a second with split frames and noise between frames on the
# line, and a user pausing and starting again, switching the alarm and opening the limits
# dialog at random moments (seeded; SEED=N to repeat a run). Memory every 10 s, the event
# loop's longest stall, Stop at the end, and the logged blocks against the blocks sent.
# Usage: bench/run.sh soak [MINUTES]           (default 30)
#
# Large input: a session log of about MEGABYTES (default 1000) exported to GPX and to KML
# by kestrova-export; peak memory of each run against the input's size. The KML of a 1 GB
# log is about 20 GB: OUT (default bench/out) must have room for it.
# Usage: bench/run.sh large [MEGABYTES]
#
# Every output at once: a session log of RECORDS moving records (default 100000 and
# 600000) exported by one kestrova-export run to GPX, KML, GeoJSON, CSV, the report and
# the statistics: seconds, report size and peak memory against the input's size.
# Usage: bench/run.sh all [RECORDS...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = soak ]; then
    minutes="${2:-30}"
    [ -n "${BENCH_BUILD:-}" ] || scripts/build.sh >/dev/null
    build=$(cd "${BENCH_BUILD:-build}" && pwd)
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
    echo "host: $(nproc) cores, $(uname -r), $(g++ --version | head -n1)"
    seed=()
    [ -z "${SEED:-}" ] || seed=(--seed "$SEED")
    # The program's debug traces go to stderr.
    "$build/bench/kestrova-acquisition-bench" soak "$minutes" --sim "$build/bin/q470-sim" \
        "${seed[@]}" 2>/dev/null
    exit 0
fi

if [ "${1:-}" = acquisition ]; then
    minutes="${2:-20}"
    [ -n "${BENCH_BUILD:-}" ] || scripts/build.sh >/dev/null
    build=$(cd "${BENCH_BUILD:-build}" && pwd)
    bench="$build/bench/kestrova-acquisition-bench"
    sim=(--sim "$build/bin/q470-sim")
    d2xx=(--d2xx "$build/bin/libq470-sim-d2xx.so")
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
    echo "host: $(nproc) cores, $(uname -r), $(g++ --version | head -n1)"
    quiet() { "$@" 2>/dev/null | grep -v '^"'; } # the program's debug traces go to stderr
    # q470-sim in its own process: the figures are the program's alone.
    quiet "$bench" cpu 60 "${sim[@]}"
    # No block at all (one an hour): the idle polling and the lamp timers alone.
    quiet "$bench" cpu 60 "${sim[@]}" --period 3600000
    # The driver library: the simulator runs inside the measured process.
    quiet "$bench" cpu 60 "${d2xx[@]}"
    quiet "$bench" latency 200 "${sim[@]}"
    quiet "$bench" memory "$minutes" "${sim[@]}"
    exit 0
fi

if [ "${1:-}" = large ]; then
    megabytes="${2:-1000}"
    data=bench/data
    out=${OUT:-bench/out}
    mkdir -p "$data" "$out"
    [ -x /usr/bin/time ] || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo; $sudo apt-get install -y -qq time; }
    [ -n "${BENCH_BUILD:-}" ] || scripts/build.sh >/dev/null
    exporter=${BENCH_BUILD:-build}/cli/kestrova-export
    # A moving-only record takes 149 bytes of log.
    records=$((megabytes * 1000000 / 149))
    log="$data/large-$megabytes/survey-session.txt"
    if [ ! -f "$log" ]; then
        python3 examples/make_examples.py --records "$records" --moving-only --out "$data/large-$megabytes"
    fi
    size=$(stat -c %s "$log")
    echo "input: $size bytes, $records records; host: $(nproc) cores, $(uname -r)"
    for format in gpx kml; do
        report=$( { /usr/bin/time -v "$exporter" "$log" "--$format" "$out/large.$format" \
                      >/dev/null; } 2>&1 )
        peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' <<<"$report")
        written=$(du -cb "$out"/large*."$format" | tail -n1 | cut -f1)
        echo "format=$format peak_rss_kb=$peak ratio=$(awk -v m="$peak" -v s="$size" \
              'BEGIN{printf "%.2f", m*1024/s}') wall=$wall output_bytes=$written"
        rm -f "$out"/large*."$format"
    done
    exit 0
fi

if [ "${1:-}" = all ]; then
    shift
    counts=("$@")
    [ ${#counts[@]} -gt 0 ] || counts=(100000 600000)
    data=bench/data
    out=${OUT:-bench/out}
    mkdir -p "$data" "$out"
    [ -x /usr/bin/time ] || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo; $sudo apt-get install -y -qq time; }
    [ -n "${BENCH_BUILD:-}" ] || scripts/build.sh >/dev/null
    exporter=${BENCH_BUILD:-build}/cli/kestrova-export
    echo "host: $(nproc) cores, $(uname -r), $(g++ --version | head -n1)"
    for records in "${counts[@]}"; do
        log="$data/all-$records/survey-session.txt"
        [ -f "$log" ] || python3 examples/make_examples.py --records "$records" --moving-only \
            --out "$data/all-$records"
        size=$(stat -c %s "$log")
        report=$( { /usr/bin/time -v "$exporter" "$log" --limits 2,1,1,1 --gpx "$out/all.gpx" \
                      --kml "$out/all.kml" --geojson "$out/all.geojson" --csv "$out/all.csv" \
                      --report "$out/all.html" --stats >/dev/null; } 2>&1 )
        peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' <<<"$report")
        echo "records=$records input_bytes=$size wall=$wall peak_rss_kb=$peak" \
             "ratio=$(awk -v m="$peak" -v s="$size" 'BEGIN{printf "%.2f", m*1024/s}')" \
             "report_bytes=$(stat -c %s "$out/all.html")" \
             "kml_bytes=$(stat -c %s "$out/all.kml") geojson_bytes=$(stat -c %s "$out/all.geojson")" \
             "csv_bytes=$(stat -c %s "$out/all.csv")"
        rm -f "$out"/all*
    done
    exit 0
fi

records="${1:-100000}"
runs="${2:-5}"
data=bench/data
out=bench/out
mkdir -p "$data" "$out"

scripts/install-deps.sh
command -v gpsbabel >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo;
    $sudo apt-get install -y -qq gpsbabel time; }
[ -x /usr/bin/time ] || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo; $sudo apt-get install -y -qq time; }
[ -n "${BENCH_BUILD:-}" ] || scripts/build.sh >/dev/null
bench=${BENCH_BUILD:-build}/bench/kestrova-bench

python3 examples/make_examples.py --records "$records" --moving-only --out "$data" \
    --nmea "$data/survey.nmea"
log="$data/survey-session.txt"
dump="$data/survey-memory.bin"
echo "input: $(stat -c %s "$log") bytes of text, $(stat -c %s "$dump") bytes of dump," \
     "$(wc -l < "$data/survey.nmea") RMC sentences"
echo "host: $(nproc) cores, $(uname -r), $(g++ --version | head -n1)"
echo

# Timed phases: medians of $runs runs inside one process each.
"$bench" text "$log" --runs "$runs"
"$bench" dump "$dump" --runs "$runs"
"$bench" gpx text "$log" "$out" --runs "$runs"
"$bench" kml text "$log" "$out/bench.kml" --runs "$runs"

# Peak memory of one whole export (read, parse, write) as a user runs it.
peak() { # prints max resident set in kB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
kml_peak=$(peak ${BENCH_BUILD:-build}/cli/kestrova-export "$log" --kml "$out/peak.kml" --limits 2,1,1,1)
kml_size=$(stat -c %s "$out/peak.kml")
gpx_peak=$(peak ${BENCH_BUILD:-build}/cli/kestrova-export "$log" --gpx "$out/peak.gpx")
echo "phase=peak-kml rss_kb=$kml_peak kml_bytes=$kml_size ratio=$(awk -v m="$kml_peak" -v f="$kml_size" 'BEGIN{printf "%.2f", m*1024/f}')"
echo "phase=peak-gpx rss_kb=$gpx_peak"

# The peer: gpsbabel on the same fixes. TZ=UTC spares it re-reading the time zone per fix.
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
babel() { # format -> median seconds
    local fmt=$1 i
    for ((i = 0; i < runs; i++)); do
        local s e
        s=$(date +%s.%N)
        TZ=UTC gpsbabel -i nmea -f "$data/survey.nmea" -o "$fmt" -F "$out/babel.$fmt"
        e=$(date +%s.%N)
        awk -v s="$s" -v e="$e" 'BEGIN{printf "%.4f\n", e-s}'
    done | median
}
fixes=$(grep -c GPRMC "$data/survey.nmea")
for fmt in kml gpx; do
    s=$(babel "$fmt")
    placemarks=$(grep -c -E '<Placemark|<trkpt' "$out/babel.$fmt" || true)
    echo "phase=gpsbabel-$fmt fixes=$fixes elements=$placemarks seconds=$s" \
         "per_s=$(awk -v n="$fixes" -v s="$s" 'BEGIN{printf "%.0f", n/s}')" \
         "out_bytes=$(stat -c %s "$out/babel.$fmt")"
done
