#!/bin/sh
# The Windows program as a user gets it: runs LatasRGB.exe from the deploy folder of a Windows
# build (scripts/build_windows.sh; the test windows_build makes it) under Wine on Xvfb with COM1
# mapped to a pseudo-terminal, clicking as a user does: the window appears, an OSC message from
# Linux presses "Activar" (--osc-port) and 700 is written, a click on "Activar" writes 700 again,
# the red preset 750, a send after the line went away shows the WriteFile error box, the port
# dialog opens while a port comes and closes with Esc, Archivo > Salir ends the program with exit
# code 0. The folder and its zip hold the user manual and the licences of the libraries linked
# into the program.
#   run_window_under_wine.sh <build dir> <Windows build dir>
# Exits with 77 (skipped) when the Windows build, Wine, Xvfb, xdotool or oscsend is missing.
set -u

build=${1:?usage: run_window_under_wine.sh <build dir> <Windows build dir>}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)

for tool in wine wineserver Xvfb xdotool xclip oscsend cc cmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not found (scripts/setup.sh installs it)"
        exit 77
    fi
done

windows=${2:?usage: run_window_under_wine.sh <build dir> <Windows build dir>}
program=$(ls -d "$windows"/LatasRGB-*-windows-x64 2>/dev/null)/LatasRGB.exe
if [ ! -f "$program" ]; then
    echo "skipped: no Windows build in $windows (the test windows_build makes it)"
    exit 77
fi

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
# RtMidi and oscpack are linked into the program: their licences go with it.
for library in rtmidi oscpack; do
    if ! grep -q 'Permission is hereby granted' "$folder/licenses/$library.txt" 2>/dev/null ||
        ! cmake -E tar tf "$folder.zip" | grep -qx "$(basename "$folder")/licenses/$library.txt"; then
        echo "FAILED: the folder or its zip holds no licenses/$library.txt"
        exit 1
    fi
done

. "$here/wine_session.sh"
. "$here/wine_window.sh"
build_pty_helper
start_xvfb
began=$(date +%s)
start_pty_helper
map_port COM1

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

# OSC on a port of this run's (parallel runs differ in their process id); taken by another
# program, it ends LatasRGB with exit code 2 before its window appears.
osc_port=$((20000 + $$ % 20000))
ran=$(date +%s)
start_program "$(windows_path "$program")" --osc-port "$osc_port"

# An OSC message from Linux presses "Activar": the port opens, a tenth of a second later "700".
oscsend 127.0.0.1 "$osc_port" /latasrgb/activate || fail "oscsend failed"
expect_sent 700
# Activar (activateButton at 104,48, 89x33) on the open port: a tenth of a second later "700".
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

# The port dialog (selectPortButton at 8,8, 225x33) while a port comes into the registry's list,
# as a driver puts it there (Wine adds none by itself): its list watches the registry and reads it
# again, and Esc closes it as ever.
click 120 24
dialog=$(wait_window '^Setup$') || fail "the port dialog did not appear"
step add_port wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\LatasTest' /t REG_SZ \
    /d COM42 /f
tries=0
while xdotool search --onlyvisible --name '^Setup$' >/dev/null 2>&1; do
    [ $tries -lt 50 ] || fail "the port dialog did not close"
    xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null
    sleep 0.2
    tries=$((tries + 1))
done

quit_program

echo "PASS: window, OSC 700, 700, 750, \"$(printf '%s' "$text" | grep WriteFile)\", exit code 0" \
    "(pseudo-terminal $slave as COM1; Wine start-up $((ran - began)) s, window shown after" \
    "$shown_ms ms, test $(($(date +%s) - ran)) s)"
