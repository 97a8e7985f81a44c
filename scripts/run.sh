#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and starts Kestrova with the simulated
# instrument. Extra arguments go to the program (for example /speed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/kestrova --simulate "$@"
