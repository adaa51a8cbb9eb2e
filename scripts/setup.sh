#!/bin/sh
# Installs the Debian packages that LatasRGB needs, when any is missing. Runs apt as root, or
# through sudo.
#   setup.sh run    what building and running the program needs (make run, make demo)
#   setup.sh test   that and what the tests, the Windows build, the Debian package and the
#                   firmware need (make test, make windows, make package, make firmware); the
#                   default
set -eu

# Building and running the program: the compiler, CMake, Qt, the fonts, librsvg for the icon,
# the remote control's OSC, MIDI and DMX (OLA's client) libraries.
run_packages="cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation
librsvg2-bin liboscpack-dev librtmidi-dev libjack-jackd2-dev libasound2-dev libola-dev"

# The rest: the virtual board's microphone, a display for the tests, a JACK server, an OSC
# sender and OLA's daemon (olad) for the remote control's tests, a screen reader's view of the
# window (the accessibility bus and its Python client), the firmware's toolchain and simulator,
# the Windows cross-build, its installer and Wine, the package, its checks, the user manual, and
# the formatting check.
test_packages="qt6-multimedia-dev xvfb xauth xdotool xclip jackd2 liblo-tools ola
dbus-daemon at-spi2-core python3-pyatspi
gcc-avr avr-libc binutils-avr simavr libsimavr-dev avrdude
g++-mingw-w64-x86-64 wine wine64 wixl icoutils
dpkg-dev file desktop-file-utils appstream lintian pandoc clang-format"

case "${1:-test}" in
run) packages=$run_packages ;;
test) packages="$run_packages $test_packages" ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "These packages are missing and neither root nor sudo is at hand:$missing" >&2
    exit 1
fi
echo "Installing:$missing"
# jackd2 (the MIDI tests' server) asks whether to give realtime priority to the audio group: no.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $as_root debconf-set-selections
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
