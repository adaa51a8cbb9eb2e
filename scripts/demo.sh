#!/bin/bash
# `make demo`: the virtual board, then LatasRGB on the board's port. Closing LatasRGB leaves the
# board running until its own window is closed. The board restarts each time its port is opened,
# as an Uno does.
#   demo.sh [<build dir> [LatasRGB's options...]]   e.g. demo.sh build --osc-port 9000
set -eu
build=${1:-build}
shift || true
board="$build/virtual_board/latasrgb-placa"
program="$build/app/latasrgb"

# The board names its port on its standard error once it is announced; the line also goes on
# to the terminal.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$board" --restart-on-open 2> >(tee "$log" >&2) &
pid=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's/^latasrgb-placa: puerto //p' "$log")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "latasrgb-placa ended" >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "latasrgb-placa did not name its port" >&2; exit 1; }

echo "LatasRGB en $port: pulse «Activar»."
"$program" --port "$port" "$@" || true
wait "$pid"
