#!/usr/bin/env bash
# Takes a picture of the window as a desktop shows it: a virtual X screen (Xvfb) with the openbox
# window manager, so that the window gets a title bar with its icon; the window is started and
# waited for, and the whole screen is saved as a PNG.
#   scripts/screenshot.sh OUT.png [vantrel arguments...]
# VANTREL_SCREENSHOT_PROGRAM  the program to start (default: the build's vantrel, built first)
# VANTREL_SCREENSHOT_SCREEN   the screen's size and depth (default 1024x640x24)
# VANTREL_SCREENSHOT_WAIT     seconds from the window's mapping to the picture (default 2)
set -euo pipefail
source "$(dirname "$0")/setup.sh"

if [ $# -lt 1 ]; then
    echo "usage: $0 OUT.png [vantrel arguments...]" >&2
    exit 2
fi
out=$(realpath -m "$1")
shift

vantrel_install_missing xvfb openbox imagemagick x11-utils fonts-dejavu-core
program=${VANTREL_SCREENSHOT_PROGRAM:-}
if [ -z "$program" ]; then
    vantrel_install_missing
    vantrel_build -- vantrel
    program=$VANTREL_BUILD/bin/vantrel
fi

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# waits up to $1 tenths of a second for the command that follows to succeed
wait_for() {
    local tenths=$1
    shift
    while ! "$@" >/dev/null 2>&1; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Xvfb picks a free display itself and writes its number once it accepts clients
Xvfb -displayfd 3 -screen 0 "${VANTREL_SCREENSHOT_SCREEN:-1024x640x24}" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
if ! wait_for 100 test -s "$work/display"; then
    cat "$work/xvfb.log" >&2
    echo "Xvfb did not start." >&2
    exit 1
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# openbox announces itself on the root window once it manages windows
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || {
    cat "$work/openbox.log" >&2
    echo "openbox did not start." >&2
    exit 1
}

"$program" "$@" >"$work/program.log" 2>&1 &
pids+=($!)
if ! wait_for 150 sh -c 'xwininfo -root -tree | grep -q "\"Vantrel\""'; then
    cat "$work/program.log" >&2
    echo "No window named Vantrel appeared." >&2
    exit 1
fi
sleep "${VANTREL_SCREENSHOT_WAIT:-2}"
import -window root "$out"
echo "$out"
