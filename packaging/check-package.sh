#!/usr/bin/env bash
# Installs the Debian package made by `cpack -G DEB`, runs what it holds, removes it and
# checks that none of its files is left.
#
#   packaging/check-package.sh [PACKAGE.deb] [--screenshot FILE.png]
#
# PACKAGE.deb defaults to the one in build/. Needs root (or sudo), apt-get, Xvfb
# (xvfb-run), xwininfo and ImageMagick's import; installs man-db when `man` is missing.
# Exits non-zero on any failure and never leaves the package installed. It refuses to run
# where the package is installed already, so an installation of the user's stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=""
screenshot=""
while [ $# -gt 0 ]; do
    case "$1" in
    --screenshot) screenshot="$2"; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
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
    /usr/share/man/man1/kestrova-export.1.gz; do
    grep -qx "$expected" "$work/paths" || fail "missing from the package: $expected"
done

# The installed programs, each from a temporary home and working folder.
mkdir -p "$work/home" "$work/run"
export HOME="$work/home"
cd "$work/run"

kestrova-export --help >"$work/help" || fail "kestrova-export --help"
grep -q '^Usage:' "$work/help" || fail "kestrova-export --help prints no usage"
echo "check-package: kestrova-export --help: $(head -n 2 "$work/help" | tail -n 1)"

MANPAGER=cat man -P cat kestrova-export >"$work/man" 2>/dev/null || fail "man kestrova-export"
grep -q 'kestrova-export' "$work/man" || fail "the manual page is empty"
grep -q 'EXIT STATUS' "$work/man" || fail "the manual page has no exit status"
echo "check-package: man kestrova-export: $(grep -m 1 -A 1 NAME "$work/man" | tail -n 1 | xargs)"

# The program on the simulated instrument under a virtual display: its main window must
# appear (after the splash) and the program must still be running when it is shown.
cat >"$work/session.sh" <<'EOF'
set -u
# On the virtual display, whatever platform the caller's tests chose (offscreen, say).
unset QT_QPA_PLATFORM
kestrova --simulate >"$1/kestrova.log" 2>&1 &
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
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/session.sh" "$work" ||
    { cat "$work/kestrova.log" >&2; fail "kestrova --simulate under Xvfb"; }
[ -s "$work/screen.png" ] || fail "no screenshot"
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
