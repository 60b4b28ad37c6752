#!/usr/bin/env bash
# Makes a third held-out set of short inserts of the other field order in FOLDER, unless the
# clips are there already: inserts of 0.8 to 1.5 s under flags that stay the same, made after
# short inserts were given places of their own where the order's windows find none, from
# pictures and lengths of their own; two short progressive inserts as controls. What a clip and
# its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-fieldorder-short3-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip s3-ntsc-grain-insert ntsc tt unknown tff:chart:210 bff:grain:33 tff:yuvpan:180 &
make_clip s3-pal-haldspin-insert pal bb unknown bff:scrolltest:160 tff:haldspin:24 \
    bff:palbars:170 &
make_clip s3-ntsc-zoom-insert ntsc tt unknown tff:triangle:180 bff:zoom:40 tff:life3:190 &
make_clip s3-pal-yuvpan-insert pal tt unknown tff:grain:170 bff:yuvpan:35 tff:chart:160 &
make_clip s3-d1-scrolltest-insert d1 tt unknown tff:palbars:190 bff:scrolltest:27 \
    tff:haldspin:170 &
CODEC=h264 CONTAINER=ts make_clip s3-h264-ts-insert ntsc tt unknown tff:yuvpan:200 \
    bff:chart:44 tff:grain:160 &
make_clip s3-two-short-inserts pal bb unknown bff:life3:140 tff:triangle:26 bff:zoom:140 \
    tff:grain:32 bff:yuvpan:120 &
make_clip s3-progressive-insert ntsc tt top-first tff:zoom:190 p:chart:33 tff:scrolltest:170 &
make_clip s3-progressive-insert-pal pal bb bottom-first bff:haldspin:170 p:yuvpan:28 \
    bff:triangle:150 &
wait
echo "$folder"
