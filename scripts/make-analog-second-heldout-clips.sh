#!/usr/bin/env bash
# Makes the second held-out set of analog captures in FOLDER, unless they are there already:
# made after the rule for noisy interlaced fields was changed once more on what the first
# held-out set (scripts/make-analog-heldout-clips.sh) showed, from low-motion pictures that
# neither that set nor the tuning set (scripts/make-analog-clips.sh) has, with other seeds,
# lengths and strengths of noise. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-analog-second-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip a-analog-interlaced-tff-quietgrad ntsc tt top-first vhs:quietgrad:700:51 &
make_clip a-analog-interlaced-bff-pal-quietgrad pal bb bottom-first vhsb:quietgrad:450:52 &
make_clip a-analog-interlaced-tff-pal-tiltrgb pal tt top-first vhs:tiltrgb:380:53 &
make_clip a-analog-interlaced-bff-slowtest ntsc bb bottom-first vhsb:slowtest:610:54 &
ANALOG_NOISE=16 make_clip a-analog-interlaced-tff-quiethald-light ntsc tt top-first \
    vhs:quiethald:430:55 &
ANALOG_NOISE=30 make_clip a-analog-interlaced-bff-pal-slowtest-heavy pal bb bottom-first \
    vhsb:slowtest:330:56 &
make_clip a-analog-interlaced-tff-scenes ntsc tt top-first vhs:quiethald:250:57 \
    vhs:quietgrad:290:58 vhs:tiltrgb:270:59 &
wait
ANALOG_NOISE=24 CODEC=h264 CONTAINER=mkv make_clip a-analog-interlaced-tff-pal-h264-mkv pal tt \
    top-first vhs:quietgrad:520:60 &
make_clip a-analog-progressive-quietgrad ntsc progressive progressive vhsp:quietgrad:420:61 &
make_clip a-analog-progressive-pal-slowtest pal progressive progressive vhsp:slowtest:350:62 &
ANALOG_NOISE=16 make_clip a-analog-progressive-tiltrgb-flagged ntsc tt progressive \
    vhsp:tiltrgb:480:63 &
make_clip a-analog-telecine-quietgrad ntsc tt top-first vhstc:quietgrad:600:64 &
ANALOG_NOISE=28 make_clip a-analog-telecine-slowtest ntsc tt top-first vhstc:slowtest:420:65 &
make_clip a-analog-telecine-quiethald ntsc tt top-first vhstc:quiethald:360:66 &
wait
echo "$folder"
