#!/bin/sh
# Builds the fuzz targets with clang and runs them, as many at once as there are processors.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# KESTROVA_FUZZ_BUILD: build folder (default: build-fuzz beside fuzz/)
# KESTROVA_QT:         5 or 6, the Qt the settings target is built with (default: as
#                      the build folder was first configured, else 6 where installed)
# KESTROVA_FUZZ_WORK:  scratch folder for new corpus entries, crash inputs and logs
#                      (default: a fresh folder under /tmp). The committed seeds in
#                      fuzz/corpus/ are only read.
# Exits non-zero when a target finds a crash, a leak, undefined behaviour or a failed check.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${KESTROVA_FUZZ_BUILD:-$root/build-fuzz}
work=${KESTROVA_FUZZ_WORK:-$(mktemp -d /tmp/kestrova-fuzz-run-XXXXXX)}

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja \
    ${KESTROVA_QT:+-DKESTROVA_QT=$KESTROVA_QT} >/dev/null
cmake --build "$build" -j2

# target name, corpus folder and dictionary
targets="fuzz_from_text:from_text:logged_text
fuzz_from_memory_dump:from_memory_dump:memory_dump
fuzz_rmc_numbers:rmc_numbers:rmc_numbers
fuzz_probe_identification:probe_identification:probe_identification
fuzz_live_block:live_block:live_block
fuzz_clock_echo:clock_echo:clock_echo
fuzz_settings_files:settings_files:settings_files"

wanted() {
    [ -z "$selection" ] && return 0
    for t in $selection; do [ "$t" = "$1" ] && return 0; done
    return 1
}
selection="$*"

# One target at a time on each processor (KESTROVA_FUZZ_JOBS to choose): each still gets
# its full time, and the run takes a fraction of the wall time.
jobs=${KESTROVA_FUZZ_JOBS:-$(nproc)}

run_target() { # name corpus dict
    log="$work/$1.log"
    if "$build/$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -dict="$here/dict/$3.dict" \
        -artifact_prefix="$work/artifacts/$1-" \
        "$work/$2" "$here/corpus/$2" >"$log" 2>&1; then
        echo "== $1: $seconds s"
        grep -E '^Done|stat::number_of_executed_units|cov:' "$log" | tail -n 3
    else
        echo "!! $1 failed, see $log"
        tail -n 30 "$log"
        touch "$work/$1.failed"
    fi
}

echo "scratch folder: $work"
running=0
for line in $targets; do
    name=${line%%:*}
    rest=${line#*:}
    corpus=${rest%%:*}
    dict=${rest#*:}
    wanted "$name" || continue
    mkdir -p "$work/$corpus" "$work/artifacts"
    rm -f "$work/$name.failed"
    # Each target's report is printed whole when it ends.
    (run_target "$name" "$corpus" "$dict" >"$work/$name.report"; cat "$work/$name.report") &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

failed=""
for line in $targets; do
    name=${line%%:*}
    [ -e "$work/$name.failed" ] && failed="$failed $name"
done

if [ -n "$failed" ]; then
    echo "failed:$failed (inputs in $work/artifacts)"
    exit 1
fi
echo "all targets passed; new corpus entries in $work"
