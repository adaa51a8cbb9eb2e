#!/bin/sh
# The Windows program as a user gets it: builds the deploy folder (scripts/build_windows.sh) and
# runs LatasRGB.exe under Wine on Xvfb with COM1 mapped to a pseudo-terminal, clicking as a user
# does: the window appears, "Activar" writes 700, the red preset 750, a send after the line went
# away shows the WriteFile error box, Archivo > Salir ends the program with exit code 0. The
# folder and its zip hold the user manual.
#   run_window_under_wine.sh <build dir>
# Exits with 77 (skipped) when the Qt for MinGW, Wine, Xvfb or xdotool is missing.
set -u

build=${1:?usage: run_window_under_wine.sh <build dir>}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

for tool in wine wineserver Xvfb xdotool xclip cc cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not found (scripts/setup.sh installs it)"
        exit 77
    fi
done

began=$(date +%s)
sh "$root/scripts/build_windows.sh" "$build/windows" >"$build/build_windows.log" 2>&1
status=$?
if [ $status -eq 77 ]; then
    echo "skipped: $(tail -n 1 "$build/build_windows.log")"
    exit 77
elif [ $status -ne 0 ]; then
    echo "FAILED: the Windows build (scripts/build_windows.sh)"
    tail -n 40 "$build/build_windows.log"
    exit 1
fi
program=$(ls -d "$build"/windows/LatasRGB-*-windows-x64)/LatasRGB.exe

# The folder, and so its zip, holds the user manual beside the program.
folder=$(dirname "$program")
if ! grep -q '<title>Manual de LatasRGB</title>' "$folder/manual.html" 2>/dev/null; then
    echo "FAILED: no user manual (manual.html) beside LatasRGB.exe"
    exit 1
fi
if ! cmake -E tar tf "$folder.zip" | grep -qx "$(basename "$folder")/manual.html"; then
    echo "FAILED: the zip holds no manual.html"
    exit 1
fi

. "$here/wine_session.sh"
build_pty_helper

# An X server of our own on a free display.
xvfb_pid=""
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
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

built=$(date +%s)
start_pty_helper
map_port COM1

program_pid=""
stop_program() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
}
add_cleanup stop_program

fail() {
    echo "FAILED: $*"
    exit 1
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

# box_text <window>: the text of a message box, which Qt's message box copies with Ctrl+C. The
# keys are sent again while the clipboard stays empty: the box may not have the focus yet.
box_text() {
    # xclip stays in the background holding the (empty) clipboard: its output must not be ours.
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    attempts=0
    text=""
    while [ -z "$text" ] && [ $attempts -lt 10 ]; do
        xdotool windowfocus --sync "$1"
        xdotool key --clearmodifiers ctrl+c
        tries=0
        while [ -z "$text" ] && [ $tries -lt 10 ]; do
            sleep 0.1
            text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
            tries=$((tries + 1))
        done
        attempts=$((attempts + 1))
    done
    printf '%s\n' "$text"
}

# The program's exit code as Windows reports it, through a batch file that waits for it: the Unix
# process of a Wine program that has ended can still be killed by Wine's server on a busy
# machine, which a shell sees as status 137. (The space before ">": "3>" would redirect handle 3.)
windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}
rm -f "$exchange/exit_code"
cat >"$build/run_program.bat" <<END
@start /wait "" "$(windows_path "$program")"
@echo %errorlevel% > "$(windows_path "$exchange/exit_code")"
END

ran=$(date +%s)
ran_ms=$(($(date +%s%N) / 1000000))
(cd "$(dirname "$program")" && exec $limit_test wine cmd /c "$(windows_path "$build/run_program.bat")") \
    >"$build/program.log" 2>&1 &
program_pid=$!

window=$(wait_window '^LatasRGB - USB') || fail "the window did not appear (see program.log)"
shown_ms=$(($(date +%s%N) / 1000000))
eval "$(xdotool getwindowgeometry --shell "$window")"
menu_bar=$((HEIGHT - 509))
[ "$WIDTH" -ge 953 ] && [ "$menu_bar" -gt 0 ] || fail "window of ${WIDTH}x$HEIGHT"

# Activar (activateButton at 104,48, 89x33): the port opens, a tenth of a second later "700".
click 148 64
expect_sent 700
# The red preset (presetRedButton at 56,40 on presetGroup at -8,344 on mainPanel at 240,8): "750".
click 304 408
expect_sent 750

# The line goes away; the green preset's send fails with the WriteFile box.
[ "$(ask hangup)" = ok ] || fail "the pty helper did not hang up"
click 344 408
box=$(wait_window '^Latasrgb$') || fail "no error box after the line went away"
text=$(box_text "$box")
# Qt copies a box as its title, its text and its buttons between lines of dashes. No full stop is
# added to a message that ends in ")".
printf '%s\n' "$text" | grep -q '^Latasrgb$' || fail "error box titled otherwise: $text"
printf '%s\n' "$text" | grep -Eq '^WriteFile function failed \(win error code: [0-9]+\)$' ||
    fail "error box says: $text"
# Return once, then wait for the box to go before pressing again: a Return that arrives after it
# has closed reaches the window's focused button, which Enter presses (a new send, a new box).
tries=0
while xdotool search --onlyvisible --name '^Latasrgb$' >/dev/null 2>&1; do
    [ $tries -lt 5 ] || fail "the error box did not close"
    xdotool windowfocus --sync "$box" key Return 2>/dev/null
    waited=0
    while xdotool search --onlyvisible --name '^Latasrgb$' >/dev/null 2>&1 && [ $waited -lt 50 ]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    tries=$((tries + 1))
done

# Archivo > Salir: the menu's only entry ("Archivo" at the menu bar's left end). Tried again when
# the keys reached no open menu.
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

echo "PASS: window, 700, 750, \"$(printf '%s' "$text" | grep WriteFile)\", exit code 0" \
    "(pseudo-terminal $slave as COM1; build $((built - began)) s, Wine start-up" \
    "$((ran - built)) s, window shown after $((shown_ms - ran_ms)) ms, test $(($(date +%s) - ran)) s)"
