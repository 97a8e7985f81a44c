#!/usr/bin/env bash
# Installs the Debian package made by `cpack -G DEB`, runs what it holds, removes it and
# checks that none of its files is left.
#
#   packaging/check-package.sh [PACKAGE.deb] [--screenshot FILE.png]
#
# PACKAGE.deb defaults to the one in build/. Needs root (or sudo), apt-get, Xvfb
# (xvfb-run), xwininfo and ImageMagick's import; installs man-db when `man` is missing.
# Validates the menu entry with desktop-file-validate where desktop-file-utils is installed.
# Exits non-zero on any failure and never leaves the package installed. It refuses to run
# where the package is installed already, so an installation of the user's stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=""
screenshot=""
while [ $# -gt 0 ]; do
    case "$1" in
    --screenshot) screenshot="$2"; shift 2 ;;
    -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
    *) deb="$1"; shift ;;
    esac
done
if [ -z "$deb" ]; then
    deb=$(ls build/kestrova_*.deb 2>/dev/null | head -n 1 || true)
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "check-package: no package (make one with: cd build && cpack -G DEB)" >&2
    exit 1
fi
deb=$(realpath "$deb") # apt-get takes a local file only as a path

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' kestrova 2>/dev/null | grep -q 'install ok installed'; }
fail() {
    echo "check-package: FAILED: $*" >&2
    exit 1
}

if installed; then
    echo "check-package: kestrova is installed already; remove it first" >&2
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    local status=$?
    if dpkg-query -W kestrova >/dev/null 2>&1; then
        $sudo apt-get purge -y -qq kestrova >/dev/null || status=1
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

if ! command -v man >/dev/null 2>&1; then
    echo "check-package: installing man-db to read the manual page"
    $sudo apt-get install -y -qq --no-install-recommends man-db >/dev/null
fi

echo "check-package: installing $deb"
$sudo apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "apt-get install"
}
installed || fail "kestrova is not installed after apt-get install"
dpkg -L kestrova >"$work/paths"
files=()
while IFS= read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        files+=("$path")
    elif [ ! -d "$path" ]; then
        fail "listed but not installed: $path"
    fi
done <"$work/paths"
echo "check-package: ${#files[@]} files installed"
for expected in /usr/bin/kestrova /usr/bin/kestrova-export /usr/bin/q470-sim \
    /usr/bin/libq470-sim-d2xx.so /usr/bin/Kestrova.dat \
    /usr/share/applications/kestrova.desktop \
    /usr/share/icons/hicolor/256x256/apps/kestrova.png \
    /usr/share/man/man1/kestrova.1.gz /usr/share/man/man1/kestrova-export.1.gz; do
    grep -qx "$expected" "$work/paths" || fail "missing from the package: $expected"
done

# The installed programs, each from a temporary home and working folder.
mkdir -p "$work/home" "$work/run"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
cd "$work/run"

# The program's usage needs no display; a wrong option gets it on standard error.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    kestrova --help >"$work/help" 2>"$work/help.err" || fail "kestrova --help without a display"
grep -q '^Usage:' "$work/help" || fail "kestrova --help prints no usage"
grep -q -- '--simulate' "$work/help" || fail "kestrova --help names no --simulate"
[ ! -s "$work/help.err" ] ||
    fail "kestrova --help writes to standard error: $(head -c 200 "$work/help.err")"
status=0
QT_QPA_PLATFORM=offscreen kestrova --no-such-option >"$work/wrong" 2>"$work/wrong.err" || status=$?
[ "$status" -eq 2 ] || fail "kestrova --no-such-option exits with $status, not 2"
grep -q 'unknown option --no-such-option' "$work/wrong.err" ||
    fail "kestrova names no unknown option"
grep -q '^Usage:' "$work/wrong.err" || fail "kestrova prints no usage after an unknown option"
[ ! -s "$work/wrong" ] || fail "kestrova --no-such-option writes to standard output"
echo "check-package: kestrova --help: $(sed -n 2p "$work/help" | xargs)"

kestrova-export --help >"$work/help" || fail "kestrova-export --help"
grep -q '^Usage:' "$work/help" || fail "kestrova-export --help prints no usage"
echo "check-package: kestrova-export --help: $(head -n 2 "$work/help" | tail -n 1)"

MANPAGER=cat man -P cat kestrova-export >"$work/man" 2>/dev/null || fail "man kestrova-export"
grep -q 'kestrova-export' "$work/man" || fail "the manual page is empty"
grep -q 'EXIT STATUS' "$work/man" || fail "the manual page has no exit status"
echo "check-package: man kestrova-export: $(grep -m 1 -A 1 NAME "$work/man" | tail -n 1 | xargs)"

[ "$(man -w kestrova 2>/dev/null)" = /usr/share/man/man1/kestrova.1.gz ] ||
    fail "man -w kestrova finds $(man -w kestrova 2>&1)"
MANPAGER=cat man -P cat kestrova >"$work/man" 2>/dev/null || fail "man kestrova"
for section in SYNOPSIS OPTIONS 'EXIT STATUS' FILES; do
    grep -q "^$section" "$work/man" || fail "the manual page of kestrova has no $section"
done
grep -q -- '--simulate' "$work/man" || fail "the manual page of kestrova names no --simulate"
echo "check-package: man kestrova: $(grep -m 1 -A 1 NAME "$work/man" | tail -n 1 | xargs)"

# The menu entry, with its second action that starts the program on the simulated
# instrument; the session below runs that action's command.
desktop=/usr/share/applications/kestrova.desktop
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
else
    echo "check-package: desktop-file-validate not installed (desktop-file-utils); not validated"
fi
grep -qx 'Actions=simulate;' "$desktop" || fail "the menu entry lists no action simulate"
action() { sed -n '/^\[Desktop Action simulate\]$/,/^\[/ s/^'"$1"'=//p' "$desktop"; }
[ "$(action Name)" = "Try with the simulated instrument" ] ||
    fail "the simulator action is named '$(action Name)'"
simulate_command=$(action Exec)
[ "$simulate_command" = "kestrova --simulate" ] ||
    fail "the simulator action runs '$simulate_command'"
echo "check-package: menu entry: $(sed -n 's/^Exec=//p' "$desktop" | head -n 1)," \
    "action '$(action Name)': $simulate_command"

# The program on the simulated instrument under a virtual display, started by the menu
# entry's action from the home folder as a desktop starts it: its main window must appear
# (after the splash) and the program must still be running when it is shown.
cat >"$work/session.sh" <<'EOF'
set -u
# On the virtual display, whatever platform the caller's tests chose (offscreen, say).
unset QT_QPA_PLATFORM
# The action's command line, split into its words as the desktop does.
$2 >"$1/kestrova.log" 2>&1 &
pid=$!
shown=no
for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { echo "kestrova ended early" >&2; exit 1; }
    # The main window's title names the probe once the instrument is connected.
    if xwininfo -root -tree 2>/dev/null | grep -q '"Kestrova[^"]* - [^"]*"'; then
        shown=yes
        break
    fi
    sleep 0.1
done
[ "$shown" = yes ] || { echo "no connected main window within 30 s" >&2; kill "$pid"; exit 1; }
sleep 1
import -window root "$1/screen.png" || exit 1
kill -0 "$pid" 2>/dev/null || { echo "kestrova ended before the screenshot" >&2; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
EOF
(cd "$HOME" &&
    xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/session.sh" "$work" "$simulate_command") ||
    { cat "$work/kestrova.log" >&2; fail "$simulate_command under Xvfb"; }
[ -s "$work/screen.png" ] || fail "no screenshot"
# The language file is kept with the settings, not in the working folder.
[ -f "$XDG_CONFIG_HOME/Tavrin-VQ/Roamscope" ] ||
    fail "no language file in $XDG_CONFIG_HOME/Tavrin-VQ"
[ ! -e "$HOME/Roamscope" ] || fail "a language file in the working folder (the home folder)"
if [ -n "$screenshot" ]; then
    cp "$work/screen.png" "$screenshot"
    echo "check-package: screenshot in $screenshot"
fi
cd - >/dev/null

echo "check-package: removing kestrova"
$sudo apt-get purge -y -qq kestrova >/dev/null || fail "apt-get purge"
! dpkg-query -W kestrova >/dev/null 2>&1 || fail "dpkg still knows kestrova"
for path in "${files[@]}"; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "left after removal: $path"
done
echo "check-package: removed; none of the ${#files[@]} files is left"
echo "check-package: OK"
