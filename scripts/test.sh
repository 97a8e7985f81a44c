#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in the normal build (with a
# short end-to-end survey run) and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target for a minute.
# Usage: scripts/test.sh [--quick]   (--quick skips the sanitizer and fuzz runs)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)")
# A survey as a person would run it: the window driven through the accessibility bus.
tests/e2e/run.sh --short

if [ "${1:-}" != "--quick" ]; then
    scripts/build.sh --sanitize
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest --output-on-failure --parallel "$(nproc)")
    # The fuzz targets set their own sanitizer options.
    env -u ASAN_OPTIONS -u UBSAN_OPTIONS fuzz/run.sh "${KESTROVA_FUZZ_SECONDS:-60}"
fi
echo "All tests passed."
