#!/bin/sh
# Builds tst_win32_serial with MinGW-w64 and runs it under Wine against a pseudo-terminal mapped to
# a COM port. Usage: run_under_wine.sh <build dir>
# Exits with 77 (skipped) when the MinGW-w64 compiler or Wine is not installed (scripts/setup.sh
# installs both). Everything it makes stays in the build dir, the Wine prefix among it.
set -u

build=${1:?usage: run_under_wine.sh <build dir>}
port=COM9

for tool in x86_64-w64-mingw32-g++ wine wineserver cc cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: no Wine / no mingw ($tool not found)"
        exit 77
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

. "$here/wine_session.sh"
unset DISPLAY WAYLAND_DISPLAY

began=$(date +%s)
step configure cmake -S "$here" -B "$build/tests" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
step build cmake --build "$build/tests"
build_pty_helper

built=$(date +%s)
start_pty_helper
map_port "$port"

windows_exchange="Z:$(printf %s "$exchange" | tr / '\\')"
ran=$(date +%s)
$limit_test wine "$build/tests/tst_win32_serial.exe" "$port" "$windows_exchange" \
    >"$build/tst_win32_serial.out" 2>"$build/tst_win32_serial.err"
status=$?
cat "$build/tst_win32_serial.out"
echo "(pseudo-terminal $slave as $port; build $((built - began)) s, Wine start-up" \
    "$((ran - built)) s, test $(($(date +%s) - ran)) s)"
if ! grep -q '^Totals: ' "$build/tst_win32_serial.out"; then
    echo "FAILED: the test program ended early (exit status $status)"
    cat "$build/tst_win32_serial.err"
    exit 1
fi
exit $status
