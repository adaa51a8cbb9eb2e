#!/bin/sh
# Builds tst_win32_serial with MinGW-w64 and runs it under Wine against a pseudo-terminal mapped to
# a COM port. Usage: run_under_wine.sh <build dir>
# Passes with "skipped" when the MinGW-w64 compiler or Wine is not installed (scripts/setup.sh
# installs both). Everything it makes stays in the build dir, the Wine prefix among it.
set -u

build=${1:?usage: run_under_wine.sh <build dir>}
port=COM9

for tool in x86_64-w64-mingw32-g++ wine wineserver cc cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: no Wine / no mingw ($tool not found)"
        exit 0
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

# Runs a step with its output in a log, shown only when the step fails.
step() {
    name=$1
    shift
    if ! "$@" >"$build/$name.log" 2>&1; then
        echo "FAILED: $name ($*)"
        cat "$build/$name.log"
        exit 1
    fi
}

began=$(date +%s)
step configure cmake -S "$here" -B "$build/tests" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
step build cmake --build "$build/tests"
step pty_helper cc -O2 -Wall -Wextra -o "$build/pty_helper" "$here/pty_helper.c" -lutil

WINEPREFIX="$build/wineprefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
WINEARCH=win64
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"

exchange="$build/exchange"
rm -rf "$exchange"
mkdir -p "$exchange"

server_pid=""
helper_pid=""
cleanup() {
    if [ -n "$helper_pid" ]; then
        kill "$helper_pid" 2>/dev/null
        wait "$helper_pid" 2>/dev/null
    fi
    if [ -n "$server_pid" ]; then
        wineserver -k >/dev/null 2>&1
        wait "$server_pid" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Wine programs that hang are stopped: the test after five minutes, a prefix set-up after ten.
if command -v timeout >/dev/null 2>&1; then
    limit_test="timeout 300"
    limit_setup="timeout 600"
else
    limit_test=""
    limit_setup=""
fi

# A wineserver of our own in this session, in the foreground: one that a Wine program starts
# daemonises, and could take the pseudo-terminal as its controlling terminal.
start_server() {
    # Lingers 30 s after its last client, so that it goes away even when this script is killed.
    wineserver -f -p30 >>"$build/wineserver.log" 2>&1 &
    server_pid=$!
    # Ready once its socket is there, in a folder named after the prefix's device and inode
    # numbers under /tmp/.wine-<uid> (or /tmp/wine-<random> on some builds).
    folder="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
    tries=0
    while [ $tries -lt 100 ]; do
        for socket in "/tmp/.wine-$(id -u)/$folder/socket" /tmp/wine-*/"$folder/socket"; do
            [ -S "$socket" ] && return 0
        done
        sleep 0.1
        tries=$((tries + 1))
    done
}
stop_server() {
    wineserver -k >/dev/null 2>&1
    wait "$server_pid" 2>/dev/null
    server_pid=""
}

built=$(date +%s)
start_server
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step wineboot_init $limit_setup wine wineboot -i
    echo "Wine prefix set up in $(($(date +%s) - built)) s"
fi

"$build/pty_helper" "$exchange" &
helper_pid=$!
tries=0
while [ ! -f "$exchange/slave" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if [ ! -f "$exchange/slave" ]; then
    echo "FAILED: the pty helper gave no pseudo-terminal"
    exit 1
fi
slave=$(cat "$exchange/slave")

# The port appears in the device map once the mount manager starts again with the new mapping.
step map_port $limit_setup wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$slave" /f
stop_server
start_server
step wineboot $limit_setup wine wineboot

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
