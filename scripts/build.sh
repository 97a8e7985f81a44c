#!/usr/bin/env bash
# Configures and builds Kestrova.
# Usage: scripts/build.sh [--sanitize] [--qt 5|6] [--dir FOLDER] [--target T] [-DNAME=VALUE...]
# The plain build goes to build/, the AddressSanitizer/UBSan build to build-asan/; --dir
# chooses another folder. --qt chooses the Qt version (default: 6 where installed, else 5);
# a folder keeps the version it was first configured with until --qt says otherwise.
# --target builds that target alone; -D settings go to CMake as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize=false
qt=""
custom_dir=""
extra=()
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --sanitize) sanitize=true ;;
    --qt)
        [ $# -ge 2 ] || { echo "build.sh: --qt needs 5 or 6" >&2; exit 2; }
        qt=$2
        shift
        ;;
    --dir)
        [ $# -ge 2 ] || { echo "build.sh: --dir needs a folder" >&2; exit 2; }
        custom_dir=$2
        shift
        ;;
    --target)
        [ $# -ge 2 ] || { echo "build.sh: --target needs a target" >&2; exit 2; }
        targets+=(--target "$2")
        shift
        ;;
    -D?*) extra+=("$1") ;;
    *)
        echo "Usage: scripts/build.sh [--sanitize] [--qt 5|6] [--dir FOLDER] [--target T]" \
            "[-DNAME=VALUE...]" >&2
        exit 2
        ;;
    esac
    shift
done
if $sanitize; then
    dir=build-asan
    # Benchmarks are measured in the plain build; under the sanitizers they only cost time.
    opts=(-DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON -DKESTROVA_BUILD_BENCH=OFF)
fi
[ -n "$custom_dir" ] && dir=$custom_dir
opts+=(${extra[@]+"${extra[@]}"})
case "$qt" in
"") ;;
5 | 6) opts+=("-DKESTROVA_QT=$qt") ;;
*)
    echo "build.sh: --qt takes 5 or 6, not $qt" >&2
    exit 2
    ;;
esac

# A folder configured with the other Qt keeps that Qt's generated sources (forms, moc),
# which the new one cannot compile: such a folder is built anew.
if [ -n "$qt" ] && [ -f "$dir/CMakeCache.txt" ]; then
    was=$(sed -n 's/^KESTROVA_QT:STRING=//p' "$dir/CMakeCache.txt")
    if [ -n "$was" ] && [ "$was" != "$qt" ]; then
        echo "build.sh: $dir was built with Qt $was; building it anew with Qt $qt"
        rm -rf "$dir"
    fi
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# The sanitizer build is made with clang where it is installed: it instruments the code in
# about half the time GCC takes.
compilers=()
if $sanitize && command -v clang++ >/dev/null 2>&1; then
    compilers=(-DCMAKE_CXX_COMPILER=clang++)
fi
# Objects of earlier builds of the same sources come from the compiler cache (its folder is
# the user's, outside the tree).
command -v ccache >/dev/null 2>&1 && compilers+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Configuring again is cheap and repairs a build folder whose last configure failed.
if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${opts[@]}" >/dev/null
else
    cmake -S . -B "$dir" "${generator[@]}" ${compilers[@]+"${compilers[@]}"} "${opts[@]}" \
        >/dev/null
fi
cmake --build "$dir" ${targets[@]+"${targets[@]}"} --parallel "$(nproc)"
