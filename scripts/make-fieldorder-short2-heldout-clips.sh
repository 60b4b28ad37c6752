#!/usr/bin/env bash
# Makes a second held-out set of short inserts of the other field order in FOLDER, unless the
# clips are there already: inserts of 0.9 to 1.6 s under flags that stay the same, in NTSC,
# PAL, D1 and H.264 in Matroska, two in one clip, and two short progressive inserts as
# controls. Made after short inserts were given segments of their own, from pictures no other
# field order set uses. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-fieldorder-short2-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip s2-ntsc-bars-insert ntsc tt unknown tff:testsrc2:200 bff:bars:36 tff:life:170 &
make_clip s2-pal-life-insert pal bb unknown bff:bars:170 tff:life:28 bff:testsrc2:160 &
make_clip s2-ntsc-mandelbrot-insert ntsc tt unknown tff:life:190 bff:mandelbrot:48 \
    tff:bars:160 &
make_clip s2-pal-testsrc2-insert pal tt unknown tff:mandelbrot:160 bff:testsrc2:40 \
    tff:bars:150 &
make_clip s2-d1-life-insert d1 bb unknown bff:testsrc2:180 tff:life:32 bff:bars:170 &
CODEC=h264 CONTAINER=mkv make_clip s2-h264-mkv-insert ntsc tt unknown tff:bars:200 \
    bff:testsrc2:42 tff:mandelbrot:150 &
make_clip s2-two-short-inserts ntsc tt unknown tff:life:140 bff:bars:30 tff:testsrc2:140 \
    bff:life:38 tff:bars:120 &
make_clip s2-progressive-insert ntsc tt top-first tff:bars:200 p:life:36 tff:testsrc2:170 &
make_clip s2-progressive-insert-pal pal bb bottom-first bff:life:170 p:bars:30 \
    bff:mandelbrot:150 &
wait
echo "$folder"
