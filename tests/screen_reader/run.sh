#!/bin/sh
# The window as a screen reader on Linux hears it through AT-SPI, without a desktop session: a
# private session bus (dbus-run-session) around screen_reader.py, which starts Xvfb, the
# accessibility bus and LatasRGB on a pseudo-terminal, and stops them again.
# Usage: run.sh <latasrgb> <work dir>
# Exits with 77 (skipped) when a tool is missing (scripts/setup.sh installs them all) or when the
# accessibility bus cannot run here.
set -u

for tool in dbus-run-session Xvfb /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not found"
        exit 77
    fi
done
# Found, not imported: importing it would ask the user's own session for its accessibility bus.
if ! /usr/bin/python3 -c "import importlib.util as u, sys; sys.exit(not u.find_spec('pyatspi'))"
then
    echo "skipped: the Python module pyatspi is missing"
    exit 77
fi

here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session -- /usr/bin/python3 "$here/screen_reader.py" "$@"
