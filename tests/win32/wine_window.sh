# Sourced after wine_session.sh by the Wine tests that drive LatasRGB.exe's window
# (run_window_under_wine.sh, run_installer_under_wine.sh): an X server of the test's own, the
# program started and ended as a user does, clicks at the controls' places and what reached the
# line. Defines fail, start_xvfb, start_program, wait_window, click, expect_sent and quit_program.

fail() {
    echo "FAILED: $*"
    exit 1
}

# An X server of our own on a free display, ended with the test.
xvfb_pid=""
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
start_xvfb() {
    add_cleanup stop_xvfb
    rm -f "$build/display"
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$build/display" 2>"$build/xvfb.log" &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$build/display" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ ! -s "$build/display" ]; then
        echo "FAILED: Xvfb did not start"
        cat "$build/xvfb.log"
        exit 1
    fi
    DISPLAY=":$(cat "$build/display")"
    export DISPLAY
    # Wine hands the environment to the program: Qt there takes its own platform (make test sets
    # QT_QPA_PLATFORM=offscreen for the Linux tests).
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}

program_pid=""
stop_program() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
}

# start_program <Windows path> [arguments...]: starts the program (an .exe, or a shortcut to it)
# with the arguments and waits for its window; sets window, menu_bar and shown_ms (the
# milliseconds from start to window). Its exit
# code, as Windows reports it, comes through a batch file that waits for it: the Unix process of
# a Wine program that has ended can still be killed by Wine's server on a busy machine, which a
# shell sees as status 137. (The space before ">": "3>" would redirect handle 3.)
start_program() {
    add_cleanup stop_program
    rm -f "$exchange/exit_code"
    started=$1
    shift
    cat >"$build/run_program.bat" <<END
@start /wait "" "$started" $*
@echo %errorlevel% > "$(windows_path "$exchange/exit_code")"
END
    started_ms=$(($(date +%s%N) / 1000000))
    $limit_test wine cmd /c "$(windows_path "$build/run_program.bat")" >"$build/program.log" 2>&1 &
    program_pid=$!

    if ! window=$(wait_window '^LatasRGB - USB'); then
        if kill -0 "$program_pid" 2>/dev/null; then
            fail "the window did not appear within 60 s (see program.log)"
        fi
        wait "$program_pid"
        status=$?
        fail "the program ended with exit code \"$(tr -d '\r\n ' <"$exchange/exit_code" 2>/dev/null)\"" \
            "(status $status) before its window appeared (see program.log)"
    fi
    shown_ms=$(($(date +%s%N) / 1000000 - started_ms))
    eval "$(xdotool getwindowgeometry --shell "$window")"
    menu_bar=$((HEIGHT - 509))
    [ "$WIDTH" -ge 953 ] && [ "$menu_bar" -gt 0 ] || fail "window of ${WIDTH}x$HEIGHT"
}

# wait_window <title pattern>: the id of the visible window with that title, within 60 s.
wait_window() {
    tries=0
    while [ $tries -lt 600 ]; do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# click <x> <y>: a click at a point of the window's client area, as laid out in
# main_window/main_window.ui; the client area lies below the menu bar, which takes the window's height
# beyond the 509 pixels of the client area.
click() {
    xdotool mousemove --window "$window" "$1" $(($2 + menu_bar)) click 1
}

# expect_sent <codes>: the pseudo-terminal receives exactly these bytes, within 10 s.
expect_sent() {
    received=""
    tries=0
    while [ "$received" != "$1" ] && [ $tries -lt 100 ]; do
        received="$received$(ask take)"
        tries=$((tries + 1))
        [ "$received" = "$1" ] || sleep 0.1
    done
    [ "$received" = "$1" ] || fail "expected \"$1\" on the line, got \"$received\""
}

# quit_program: Archivo > Salir, the menu's only entry ("Archivo" at the menu bar's left end),
# tried again when the keys reached no open menu; the program must end with exit code 0.
quit_program() {
    attempts=0
    while kill -0 "$program_pid" 2>/dev/null; do
        [ $attempts -lt 5 ] || fail "the program still runs after Archivo > Salir"
        xdotool key Escape Escape
        xdotool mousemove --window "$window" 25 $((menu_bar / 2)) click 1
        sleep 1
        xdotool key Down Return
        tries=0
        while kill -0 "$program_pid" 2>/dev/null && [ $tries -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        attempts=$((attempts + 1))
    done
    wait "$program_pid"
    program_pid=""
    exit_code=$(tr -d '\r\n ' <"$exchange/exit_code" 2>/dev/null)
    [ "$exit_code" = 0 ] || fail "exit code \"$exit_code\" after Archivo > Salir"
}
