#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in the normal build on Qt 5
# (with a short end-to-end survey run), once built on Qt 6 with AddressSanitizer and
# UndefinedBehaviorSanitizer (the same tests, and the exports compared with the Qt 5
# build's); then builds the Debian package, installs it, runs it and removes it, and runs
# every fuzz target for 20 seconds (KESTROVA_FUZZ_SECONDS to choose).
# Usage: scripts/test.sh [--quick]   (--quick skips the sanitizer and fuzz runs)
# Each stage says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

began=$SECONDS
stage() { # name command...
    local name=$1 from=$SECONDS
    shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - from)) s"
}

stage "packages" scripts/install-deps.sh

# The compiler cache serves every clone of the tree alike: paths are taken relative to the
# clone, the build folder's own path is left out, and the precompiled headers are cached.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cache_hits() { # what the compiler cache served since the last call
    command -v ccache >/dev/null 2>&1 || return 0
    ccache --print-stats 2>/dev/null | awk -F'\t' '
        $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
        $1 == "cache_miss" { misses += $2 }
        END { n = hits + misses
              if (n > 0) printf "compiler cache: %d of %d compilations served (%d %%)\n", hits, n, 100 * hits / n }'
    ccache --zero-stats >/dev/null
}
cache_hits >/dev/null

export QT_QPA_PLATFORM=offscreen

full=true
[ "${1:-}" = "--quick" ] && full=false

stage "build" scripts/build.sh --qt 5
cache_hits
stage "tests" bash -c 'cd build && ctest --output-on-failure --parallel "$(nproc)"'

# The end-to-end run mostly waits for the window, so the sanitizer build goes on beside it,
# at a lower priority. It is built on the other Qt: one build proves the program on both
# toolkit versions and under the sanitizers, and its exporter's files must equal the Qt 5
# build's byte for byte.
if $full; then
    asan_log=$(mktemp /tmp/kestrova-sanitizer-build-XXXXXX.log)
    (nice -n 10 scripts/build.sh --sanitize --qt 6 -DKESTROVA_OTHER_BUILD="$PWD/build" \
        >"$asan_log" 2>&1) &
    asan_build=$!
fi
# A survey as a person would run it: the window driven through the accessibility bus.
stage "end-to-end run" tests/e2e/run.sh --short

if $full; then
    sanitizer_build() {
        if ! wait "$asan_build"; then
            tail -n 60 "$asan_log"
            echo "the sanitizer build failed (whole log: $asan_log)" >&2
            return 1
        fi
    }
    stage "sanitizer build (the rest of it)" sanitizer_build
    cache_hits
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    stage "sanitizer tests (Qt 6)" bash -c 'cd build-asan && ctest --output-on-failure --parallel "$(nproc)"'
    unset ASAN_OPTIONS UBSAN_OPTIONS
    # One build folder switched between the Qt versions, as scripts/run.sh (Qt 6) and then
    # scripts/test.sh (Qt 5) do: the monitoring window's form, whose generated header differs
    # between them, builds after each switch.
    qt_switch() {
        local dir=build-qt-switch
        rm -rf "$dir"
        for qt in 6 5 6; do
            scripts/build.sh --qt "$qt" --dir "$dir" --target kestrova_monitor_ui >/dev/null
        done
        rm -rf "$dir"
    }
    stage "a build folder switched between Qt 6 and Qt 5" qt_switch
    # The package as a technician installs it: built, installed, run once, removed.
    stage "Debian package" bash -c 'cd build && rm -f kestrova_*.deb && cpack -G DEB >/dev/null &&
        ../packaging/check-package.sh "$PWD"/kestrova_*.deb'
    # The fuzz targets set their own sanitizer options; the settings target on Qt 5.
    stage "fuzzing" env KESTROVA_QT=5 fuzz/run.sh "${KESTROVA_FUZZ_SECONDS:-20}"
fi
echo "All tests passed in $((SECONDS - began)) s."
