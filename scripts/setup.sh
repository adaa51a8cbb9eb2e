#!/bin/sh
# Installs the Debian packages that LatasRGB needs to build, test and run, when any is missing.
# Runs apt as root, or through sudo.
set -eu

packages="cmake make g++ pkg-config qt6-base-dev qt6-svg-dev qt6-multimedia-dev libgl-dev fonts-liberation
liboscpack-dev librtmidi-dev jackd2 liblo-tools
xvfb xauth gcc-avr avr-libc binutils-avr simavr libsimavr-dev avrdude
g++-mingw-w64-x86-64 wine wine64 xdotool xclip wixl icoutils
librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian pandoc"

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
