#!/usr/bin/env bash
# Gathers the translatable texts of every window into the translation sources, keeping
# the translations already made. Run it after changing a text the user sees, then
# translate the new entries (Qt Linguist, or by hand in the .ts files).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate -locations none -no-obsolete -no-ui-lines \
    app link monitor limits export formats map survey forms \
    -ts resources/lang/Lang/Q470Roamscope_en.ts resources/lang/Lang/Q470Roamscope_it.ts
