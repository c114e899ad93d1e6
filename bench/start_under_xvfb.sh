#!/usr/bin/env bash
# bench/start_under_xvfb.sh [build folder [benchmark options]]: the start of tresafe to its window
# shown, on a private Xvfb with a window manager (openbox), as a user starts it.
# Build first: scripts/build release -DCMAKE_BUILD_TYPE=Release
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
display=:$((50 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
DISPLAY=$display "$build/bench/bench_tresafe_start" "${@:2}"
