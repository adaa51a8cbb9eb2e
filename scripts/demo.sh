#!/bin/bash
# `make demo`: virtual boards side by side, then LatasRGB with one channel on each board's port.
# Closing LatasRGB leaves the boards running until their own windows are closed. Each board
# restarts each time its port is opened, as an Uno does.
#   demo.sh [<build dir> [LatasRGB's options...]]   e.g. demo.sh build --osc-port 9000
#   BOARDS=N (1 to 4, default 2): how many boards, on channels 1 to N.
set -eu
build=${1:-build}
shift || true
board="$build/virtual_board/latasrgb-placa"
program="$build/app/latasrgb"
boards=${BOARDS:-2}
case "$boards" in
1 | 2 | 3 | 4) ;;
*)
    echo "BOARDS must be 1 to 4" >&2
    exit 2
    ;;
esac

logs=()
pids=()
cleanup() { rm -f "${logs[@]}"; }
trap cleanup EXIT
# Each board names its port on its standard error once it is announced; the line also goes on
# to the terminal. The boards' windows stand side by side, each titled with its port.
for channel in $(seq "$boards"); do
    log=$(mktemp)
    logs+=("$log")
    "$board" --restart-on-open -geometry "+$((20 + (channel - 1) * 480))+20" \
        2> >(tee "$log" >&2) &
    pids+=("$!")
done

ports=()
for i in "${!pids[@]}"; do
    port=""
    for _ in $(seq 100); do
        port=$(sed -n 's/^latasrgb-placa: puerto //p' "${logs[$i]}")
        [ -n "$port" ] && break
        kill -0 "${pids[$i]}" 2>/dev/null || { echo "latasrgb-placa ended" >&2; exit 1; }
        sleep 0.1
    done
    [ -n "$port" ] || { echo "latasrgb-placa did not name its port" >&2; exit 1; }
    ports+=("--port" "$((i + 1))=$port")
    echo "Canal $((i + 1)): $port"
done

echo "LatasRGB: Ctrl+0 selecciona los canales con placa; pulse «Activar»."
"$program" "${ports[@]}" "$@" || true
wait "${pids[@]}"
