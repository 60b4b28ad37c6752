#!/usr/bin/env bash
# Makes the labelled clips of analog captures that the insight's rule for them is chosen on, in
# FOLDER, unless they are there already: noisy VHS-like interlaced video at low motion (top- and
# bottom-first, NTSC and PAL), and beside it progressive film transfers and 3:2 pulldown taped
# the same way, so that noise alone does not make video interlaced. The held-out set of the same
# kinds: scripts/make-analog-heldout-clips.sh. What a clip and its CLIP.truth hold:
# scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-analog-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip analog-interlaced-tff-slowpan ntsc tt top-first vhs:slowpan:450:1 &
make_clip analog-interlaced-tff-quietroom ntsc tt top-first vhs:quietroom:600:2 &
make_clip analog-interlaced-tff-pal-slowzoom pal tt top-first vhs:slowzoom:375:3 &
make_clip analog-interlaced-tff-pal-driftgrad pal tt top-first vhs:driftgrad:500:4 &
make_clip analog-interlaced-bff-slowzoom ntsc bb bottom-first vhsb:slowzoom:300:5 &
make_clip analog-interlaced-bff-pal-quietroom pal bb bottom-first vhsb:quietroom:750:6 &
make_clip analog-interlaced-bff-pal-slowpan pal bb bottom-first vhsb:slowpan:400:7 &
make_clip analog-interlaced-tff-scenes ntsc tt top-first vhs:quietroom:300:8 vhs:slowpan:300:9 \
    vhs:driftgrad:300:10 &
wait
ANALOG_NOISE=32 make_clip analog-interlaced-tff-strong ntsc tt top-first vhs:slowpan:360:11 &
CODEC=h264 CONTAINER=mkv make_clip analog-interlaced-tff-h264-mkv pal tt top-first \
    vhs:quietroom:400:12 &
# Light noise and a slow tilt: fewer breaks for the filter to mark
ANALOG_NOISE=12 make_clip analog-interlaced-tff-quietroom-light ntsc tt top-first \
    vhs:quietroom:500:19 &
ANALOG_NOISE=12 make_clip analog-interlaced-bff-pal-driftgrad-light pal bb bottom-first \
    vhsb:driftgrad:420:20 &
make_clip analog-interlaced-tff-tiltbars ntsc tt top-first vhs:tiltbars:480:21 &
make_clip analog-interlaced-bff-pal-tiltbars pal bb bottom-first vhsb:tiltbars:360:22 &
make_clip analog-progressive-pal-slowpan pal progressive progressive vhsp:slowpan:400:13 &
make_clip analog-progressive-quietroom ntsc progressive progressive vhsp:quietroom:450:14 &
make_clip analog-progressive-pal-slowzoom-flagged pal tt progressive vhsp:slowzoom:300:15 &
make_clip analog-telecine-slowpan ntsc tt top-first vhstc:slowpan:450:16 &
make_clip analog-telecine-quietroom ntsc tt top-first vhstc:quietroom:600:17 &
make_clip analog-telecine-driftgrad ntsc tt top-first vhstc:driftgrad:360:18 &
wait
echo "$folder"
