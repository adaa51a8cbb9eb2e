# Sourced by the Wine tests (run_under_wine.sh, run_window_under_wine.sh,
# run_installer_under_wine.sh): a Wine prefix in the build folder with a wineserver of this
# session, and a pseudo-terminal mapped to a COM port with tests/win32/pty_helper.c holding its
# other end. Before sourcing, set:
#   build  the test's build folder (absolute); the prefix, logs and the exchange folder go there
#   here   the folder of this file
# Defines step, start_server, stop_server, build_pty_helper, start_pty_helper, map_port, ask and
# an EXIT trap that ends the helper and the wineserver (add_cleanup adds to it).

WINEPREFIX="$build/wineprefix"
WINEDEBUG=-all
# No Mono or Gecko to install; no .desktop files on the host for the shortcuts a test installs.
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEARCH=win64
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH
mkdir -p "$WINEPREFIX"

exchange="$build/exchange"
rm -rf "$exchange"
mkdir -p "$exchange"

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

server_pid=""
helper_pid=""
extra_cleanup=""
add_cleanup() {
    extra_cleanup="$extra_cleanup $1"
}
cleanup() {
    for action in $extra_cleanup; do
        "$action"
    done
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

# Wine programs that hang are stopped: a test after five minutes, a prefix set-up after ten.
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
    # Lingers 30 s after its last client, so that it goes away even when the test is killed.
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

build_pty_helper() {
    step pty_helper cc -O2 -Wall -Wextra -o "$build/pty_helper" "$here/pty_helper.c" -lutil
}

# Starts the helper; sets slave to the pseudo-terminal's path.
start_pty_helper() {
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
}

# map_port <COMn>: sets up the prefix when it is new and maps the port to the pseudo-terminal,
# through a link in the build folder that follows the helper's pseudo-terminal from run to run.
# The port appears in the device map once the mount manager starts again with a new mapping, so
# the wineserver is restarted only when the mapping changed.
map_port() {
    began_setup=$(date +%s)
    line="$build/line-$1"
    ln -sfn "$slave" "$line"
    start_server
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        step wineboot_init $limit_setup wine wineboot -i
        echo "Wine prefix set up in $(($(date +%s) - began_setup)) s"
    fi
    if [ "$(cat "$WINEPREFIX/latas-mapped" 2>/dev/null)" != "$1 $line" ]; then
        step map_port $limit_setup wine reg add 'HKLM\Software\Wine\Ports' /v "$1" /t REG_SZ /d "$line" /f
        stop_server
        start_server
        step wineboot $limit_setup wine wineboot
        printf '%s\n' "$1 $line" >"$WINEPREFIX/latas-mapped"
    fi
}

# ask <command>: one command to the pty helper (see pty_helper.c); its answer on stdout. Fails
# when no answer comes within ten seconds.
ask() {
    printf '%s' "$1" >"$exchange/request.tmp"
    mv "$exchange/request.tmp" "$exchange/request"
    tries=0
    while [ ! -f "$exchange/reply" ]; do
        tries=$((tries + 1))
        [ $tries -gt 200 ] && return 1
        sleep 0.05
    done
    cat "$exchange/reply"
    rm -f "$exchange/reply"
}
