#!/usr/bin/env bash
# Makes the held-out labelled clips in FOLDER, unless they are there already: the set that the
# insight is measured on once its rule is fixed, made from other picture sources than the set
# the rule is chosen on (scripts/make-labelled-clips.sh), with other section lengths, codecs and
# containers. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip h-progressive-cellauto ntsc progressive progressive p:cellauto:270 &
make_clip h-progressive-spectrum-flagged ntsc tt progressive p:spectrum:330 &
make_clip h-progressive-sierpinski pal progressive progressive p:sierpinski:240 &
make_clip h-progressive-zoom ntsc progressive progressive p:zoom:280 &
make_clip h-interlaced-tff-grain ntsc tt top-first tff:grain:260 &
make_clip h-interlaced-bff-rgbpan pal bb bottom-first bff:rgbpan:230 &
make_clip h-interlaced-tff-chart ntsc tt top-first tff:chart:290 &
make_clip h-telecine-rgbpan ntsc tt top-first tc:rgbpan:330 &
make_clip h-telecine-bff-chart ntsc bb bottom-first tcb:chart:345 &
make_clip h-telecine-edits ntsc tt top-first tc:grain:119 tc:rgbpan:173:2 tc:chart:141:19 \
    tc:zoom:160:33 &
make_clip h-telecine-2332-chart ntsc tt top-first tc2332:chart:320 &
make_clip h-telecine-2224-grain ntsc tt progressive tc2224:grain:330 &
make_clip h-telecine-50i-rgbpan pal tt top-first tc50:rgbpan:280 &
make_clip h-still-chart ntsc tt progressive still:chart:270 &
make_clip h-still-rgbpan pal progressive progressive still:rgbpan:220 &
wait
make_clip h-mixed-sections ntsc tt top-first p:chart:170 tff:rgbpan:260 tc:grain:310 \
    p:cellauto:200 &
make_clip h-short-sections pal bb bottom-first p:rgbpan:13 bff:chart:22 p:grain:35 \
    bff:rgbpan:18 p:chart:48 bff:grain:27 p:rgbpan:70 &
make_clip h-lie-bff-flagged-tff pal tt bottom-first bff:chart:240 &
make_clip h-lie-interlaced-flagged-progressive ntsc progressive top-first tff:rgbpan:260 &
make_clip h-telecine-flagged-progressive ntsc progressive top-first tc:chart:330 &
make_clip h-repeated-frames-chart pal progressive progressive dup:chart:240 &
make_clip h-blended-rgbpan ntsc tt top-first blend:rgbpan:240 &
make_clip h-still-then-interlaced ntsc tt top-first still:chart:120 tff:chart:240 &
wait
CODEC=h264 CONTAINER=ts make_clip h-interlaced-hd-h264-ts hd25 tt top-first tff:grain:180 &
CODEC=h264 CONTAINER=mp4 make_clip h-telecine-h264-mp4 ntsc tt top-first tc:cellauto:300 &
CONTAINER=mkv make_clip h-interlaced-bff-mkv ntsc bb bottom-first bff:sierpinski:250 &
CODEC=h264 CONTAINER=mkv make_clip h-mixed-hd-h264-mkv hd30 tt top-first tc:rgbpan:180 \
    tff:chart:150 &
CONTAINER=m2ts make_clip h-progressive-hd-m2ts hd30 tt progressive p:sierpinski:200 &
CODEC=h264 CONTAINER=ts make_clip h-telecine-2332-h264-ts ntsc tt top-first tc2332:rgbpan:300 &
wait
echo "$folder"
