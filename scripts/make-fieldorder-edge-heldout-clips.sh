#!/usr/bin/env bash
# Makes the held-out clips of field order changes at a file's start or end in FOLDER, unless
# they are there already: a part of the other order that opens or closes the file under flags
# that stay the same (the passes pair its fields misled, as progressive ones), and, as controls,
# progressive parts there that must stay progressive. Made after the rule that takes such parts
# was settled, from pictures the field order sets do not use. What a clip and its CLIP.truth
# hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-fieldorder-edge-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip edge-end-bff-spectrum ntsc tt unknown tff:spectrum:240 bff:rule30:150 &
make_clip edge-start-tff-pal pal bb unknown tff:pan:120 bff:mptest:230 &
CODEC=h264 CONTAINER=ts make_clip edge-end-bff-h264-ts ntsc tt unknown tff:cels:200 \
    bff:finelife:140 &
make_clip edge-end-tff-d1 d1 bb unknown bff:noise:200 tff:tiltrgb:130 &
make_clip edge-telecine-end-bff ntsc tt unknown tc:mptest:240 bff:spectrum:120 &
make_clip edge-start-bff-cels2 ntsc tt unknown bff:cels2:110 tff:finelife:250 &
make_clip edge-progressive-end ntsc tt top-first tff:rule30:240 p:spectrum:150 &
make_clip edge-progressive-start pal bb bottom-first p:cels:120 bff:pan:220 &
make_clip edge-progressive-end-finelife ntsc tt top-first tff:mptest:220 p:finelife:160 &
wait
echo "$folder"
