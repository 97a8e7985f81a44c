#!/usr/bin/env bash
# Configures and builds Kestrova.  Usage: scripts/build.sh [--sanitize]
# The plain build goes to build/, the AddressSanitizer/UBSan build to build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    opts=(-DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON)
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# Configuring again is cheap and repairs a build folder whose last configure failed.
if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${opts[@]}" >/dev/null
else
    cmake -S . -B "$dir" "${generator[@]}" "${opts[@]}" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc)"
