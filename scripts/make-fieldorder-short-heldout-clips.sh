#!/usr/bin/env bash
# Makes the held-out clips of short inserts of the other field order in FOLDER, unless they are
# there already: 1 to 2 s of the other order under flags that stay the same, in NTSC, PAL, D1,
# H.264 in TS and telecined video, and, as controls, short progressive inserts that must stay
# progressive. Made after the rule for short inserts was settled, from pictures the field order
# sets do not use. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-fieldorder-short-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip short-ntsc-bff-rule30 ntsc tt unknown tff:spectrum:200 bff:rule30:40 tff:cels:180 &
make_clip short-pal-tff-pan pal bb unknown bff:tiltrgb:180 tff:pan:30 bff:noise:170 &
make_clip short-ntsc-finelife ntsc tt unknown tff:cels2:190 bff:finelife:45 tff:spectrum:170 &
make_clip short-d1-cels d1 tt unknown tff:noise:180 bff:cels:35 tff:tiltrgb:190 &
CODEC=h264 CONTAINER=ts make_clip short-h264-ts ntsc tt unknown tff:pan:200 bff:spectrum:50 \
    tff:rule30:160 &
make_clip short-telecine-host ntsc tt unknown tc:cels:230 bff:tiltrgb:45 tc:spectrum:200:2 &
make_clip short-two-inserts ntsc tt unknown tff:tiltrgb:150 bff:pan:40 tff:cels2:150 \
    bff:noise:35 tff:spectrum:120 &
make_clip short-progressive-insert ntsc tt top-first tff:rule30:200 p:cels:45 tff:pan:180 &
make_clip short-progressive-insert-fine pal tt top-first tff:noise:180 p:finelife:40 \
    tff:cels2:170 &
wait
echo "$folder"
