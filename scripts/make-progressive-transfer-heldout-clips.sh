#!/usr/bin/env bash
# Makes the held-out clips of progressive video that idet cannot tell in FOLDER, unless they are
# there already: noisy progressive film transfers (analog captures of progressive frames, each
# frame with noise of its own) and clean smooth progressive pictures, and, as controls, clean
# slow interlaced video and noisy interlaced captures of the same pictures. Made after the rule
# for fields of one moment was settled, from pictures the analog sets do not use, with seeds of
# their own. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-progressive-transfer-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip pt-transfer-spectrum ntsc progressive progressive vhsp:spectrum:420:71 &
make_clip pt-transfer-pal-softgrad pal progressive progressive vhsp:softgrad:360:72 &
make_clip pt-transfer-gradients-flagged ntsc tt progressive vhsp:gradients:450:73 &
ANALOG_NOISE=30 make_clip pt-transfer-pal-pan-heavy pal progressive progressive \
    vhsp:pan:330:74 &
ANALOG_NOISE=14 make_clip pt-transfer-sierpinski-light ntsc progressive progressive \
    vhsp:sierpinski:400:75 &
CODEC=h264 CONTAINER=mkv make_clip pt-transfer-pal-cels-h264-mkv pal progressive progressive \
    vhsp:cels:380:76 &
make_clip pt-clean-softgrad ntsc progressive progressive p:softgrad:300 &
make_clip pt-clean-pal-gradients pal progressive progressive p:gradients:280 &
wait
make_clip pt-control-interlaced-softgrad ntsc tt top-first tff:softgrad:300 &
make_clip pt-control-interlaced-pal-gradients pal bb bottom-first bff:gradients:280 &
make_clip pt-control-interlaced-sierpinski ntsc tt top-first tff:sierpinski:300 &
make_clip pt-control-analog-spectrum ntsc tt top-first vhs:spectrum:420:77 &
make_clip pt-control-analog-pal-softgrad pal bb bottom-first vhsb:softgrad:360:78 &
make_clip pt-control-analog-telecine-gradients ntsc tt top-first vhstc:gradients:450:79 &
wait
echo "$folder"
