#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in the normal build (with a
# short end-to-end survey run) and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target for a minute.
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

export QT_QPA_PLATFORM=offscreen

stage "build" scripts/build.sh
stage "tests" bash -c 'cd build && ctest --output-on-failure --parallel "$(nproc)"'
# A survey as a person would run it: the window driven through the accessibility bus.
stage "end-to-end run" tests/e2e/run.sh --short

if [ "${1:-}" != "--quick" ]; then
    stage "sanitizer build" scripts/build.sh --sanitize
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    stage "sanitizer tests" bash -c 'cd build-asan && ctest --output-on-failure --parallel "$(nproc)"'
    # The fuzz targets set their own sanitizer options.
    stage "fuzzing" env -u ASAN_OPTIONS -u UBSAN_OPTIONS fuzz/run.sh "${KESTROVA_FUZZ_SECONDS:-60}"
fi
echo "All tests passed in $((SECONDS - began)) s."
