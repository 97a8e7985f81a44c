#!/usr/bin/env bash
# Installs every Debian package Kestrova needs to build, run and test.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev libqt5serialport5-dev qtmultimedia5-dev qttools5-dev qttools5-dev-tools
    libqt5svg5-dev
    # Qt 6, which the build prefers where installed (scripts/build.sh --qt 5|6 chooses)
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev libgl-dev
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
    libpugixml-dev libgtest-dev
    libzip-dev # the KMZ archive of the map
    libgeographiclib-dev # the campaign grid's UTM projection
    libssl-dev # libcrypto: the SHA-256 that tells a campaign's surveys apart
    libgdal-dev # the campaign's GeoPackage, written and read through GDAL/OGR
    libsqlite3-dev # the query budget of map files, on the SQLite that Qt's driver uses
    # what the windows need at run time: Arial's metric twin for the forms' "Arial", Qt's
    # own translations (standard buttons, file dialogs), the SQLite driver for map files
    fonts-liberation2 qttranslations5-l10n libqt5sql5-sqlite libqt6sql6-sqlite
    fonts-dejavu-core # the desktop's default font, which the window tests measure texts in
    libxml2-dev # a strict XML reader for the tests and fuzz targets
    locales     # locale sources: the CSV and GeoJSON tests build a comma-decimal locale
    clang libclang-rt-14-dev
    ccache # a build after earlier builds of the same sources takes their objects
    xvfb xauth
    python3
    desktop-file-utils # the package check validates the installed menu entry
    # the end-to-end run: accessibility bus, screenshots, and GIS readers of the exports
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi dbus x11-utils imagemagick
    libx11-6 libxtst6 # closing windows as a title bar would; clicks where no widget is named
    gpsbabel gdal-bin
    chromium # opens the survey report as a browser does
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-deps: these packages are missing and I am not root: ${missing[*]}" >&2
        exit 1
    fi
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
