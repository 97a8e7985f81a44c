#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and runs Kestrova's main job.
# For now that is the command-line exporter on the bundled sample survey.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

out="${KESTROVA_OUT:-$PWD/out}"
mkdir -p "$out"
echo
echo "Exporting the sample session log (examples/survey-session.txt):"
build/cli/kestrova-export examples/survey-session.txt --kml "$out/survey-session.kml" --limits 2,1,1,1
build/cli/kestrova-export examples/survey-session.txt --gpx "$out/survey-session.gpx"
echo
echo "Exporting the sample memory dump (examples/survey-memory.bin):"
build/cli/kestrova-export --dump examples/survey-memory.bin --kml "$out/survey-memory.kml" --limits 2,1,1,1
build/cli/kestrova-export --dump examples/survey-memory.bin --gpx "$out/survey-memory.gpx"
echo
echo "The files are in $out"
