#!/bin/sh
# Runs a test binary on a Wayland compositor without a screen (weston's
# headless backend) with a private session bus, and stops both afterwards.
set -u
runtime=$(mktemp -d /tmp/tresafe-wayland.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
weston --backend=headless-backend.so --no-config --socket=wayland-tresafe --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
cleanup() {
    kill "$weston" 2>/dev/null
    wait "$weston" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT INT TERM
tries=0
while [ ! -S "$runtime/wayland-tresafe" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$weston" 2>/dev/null; then
        echo "weston did not start:" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    sleep 0.05
done
export WAYLAND_DISPLAY=wayland-tresafe QT_QPA_PLATFORM=wayland
unset DISPLAY
dbus-run-session -- "$@"
