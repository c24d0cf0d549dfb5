#!/usr/bin/env bash
# The game's CPU in a window while it replays a recorded four-seat match: CPU seconds used in SECONDS of
# wall time (start-up included) and the share of one core, at the window size asked for.
#
#   bench/renderer/window_cpu.sh TIRAVEL WIDTHxHEIGHT [SECONDS] [CORE]
#
# It runs a private Xvfb whose screen holds the window, writes the trace with the same binary
# (--headless --simulate 1 --players 4 --trace), keeps the game's settings and state in a throwaway home,
# and resizes the window through Xlib once it shows (the window opens at 540x960).
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 TIRAVEL WIDTHxHEIGHT [SECONDS] [CORE]" >&2
  exit 2
fi
game=$(realpath "$1")
width=${2%x*}
height=${2#*x}
seconds=${3:-20}
core=${4:-}

work=$(mktemp -d)
trap 'if [[ -n "${xvfb:-}" ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 "$((width + 100))x$((height + 100))x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME"

"$game" --headless --simulate 1 --players 4 --trace "$work/trace" >/dev/null

resize() {
  for _ in $(seq 1 100); do
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Tiravel"/ {print $1; exit}')
    if [[ -n "$id" ]]; then
      python3 - "$id" "$width" "$height" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
display = x.XOpenDisplay(None)
x.XResizeWindow(ctypes.c_void_p(display), ctypes.c_ulong(int(sys.argv[1], 16)), int(sys.argv[2]), int(sys.argv[3]))
x.XCloseDisplay(ctypes.c_void_p(display))
PY
      sleep 1
      xwininfo -id "$id" | awk '/Width|Height/ {printf "window %s %s  ", $1, $2} END {print ""}'
      return
    fi
    sleep 0.1
  done
  echo "no Tiravel window to resize" >&2
}
if [[ "$width" != 540 || "$height" != 960 ]]; then
  resize &
fi

pin=()
[[ -n "$core" ]] && pin=(taskset -c "$core")
/usr/bin/time -f '%U %S' -o "$work/time" timeout "$seconds" "${pin[@]}" "$game" --replay "$work/trace" \
  --local-port $((20000 + RANDOM % 20000)) >"$work/log" 2>&1 || true
grep -ho "Window .* renderer" "$XDG_STATE_HOME"/tiravel/*.log | head -1 || true
grep -v "\[info\]\|No sound card" "$work/log" | tail -3 || true
read -r user system < <(tail -1 "$work/time")
python3 -c "import sys; u, s, w = map(float, sys.argv[1:]); print(f'{u + s:.2f} CPU s in {w:.0f} s: {100 * (u + s) / w:.1f} % of a core')" \
  "$user" "$system" "$seconds"
