#!/usr/bin/env bash
# The end-to-end survey run: Kestrova on a virtual display, driven through the
# accessibility bus against the simulated instrument. Options go to survey_run.py
# (--build DIR, --duration S, --short, --tunnel S, --period MS, --out DIR, --skip-export).
# Exit status: 0 passed, 1 a check failed (named in the last lines), 2 set-up problem.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# Debian's interpreter: pyatspi and the GObject bindings are Debian packages.
exec /usr/bin/python3 "$here/survey_run.py" "$@"
