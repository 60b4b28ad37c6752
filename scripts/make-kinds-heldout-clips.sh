#!/usr/bin/env bash
# Makes the held-out clips of intra-only codecs, stop-motion and high-speed cameras in FOLDER,
# unless they are there already: the set that the rules for these kinds are measured on once,
# made after they were fixed on the tuning set (scripts/make-labelled-clips.sh), from the
# held-out sets' picture sources, with other lengths, holds and rates. What a clip and its
# CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-kinds-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

CODEC=ffv1 CONTAINER=mkv make_clip k-intra-ffv1-tff-hd-zoom hd25 tt top-first tff:zoom:150 &
CODEC=ffv1-422 CONTAINER=mkv make_clip k-intra-ffv1-422-tff-pal-grain pal tt top-first \
    tff:grain:250 &
CODEC=prores CONTAINER=mov make_clip k-intra-prores-tff-pal-rgbpan pal tt top-first \
    tff:rgbpan:250 &
CODEC=prores CONTAINER=mov make_clip k-intra-prores-bff-chart ntsc bb bottom-first bff:chart:300 &
CODEC=ffv1 CONTAINER=mkv make_clip k-intra-ffv1-bff-pal-spectrum pal bb bottom-first \
    bff:spectrum:250 &
CODEC=ffv1-422 CONTAINER=mkv make_clip k-intra-ffv1-422-progressive-cellauto ntsc progressive \
    progressive p:cellauto:300 &
CODEC=prores CONTAINER=mov make_clip k-intra-prores-mixed ntsc tt top-first p:sierpinski:150 \
    tff:zoom:200 &
CODEC=prores CONTAINER=mov make_clip k-intra-prores-telecine-mptest ntsc tt top-first \
    tc:mptest:360 &
wait
make_clip k-stopmotion-chart-progressive pal progressive progressive hold:chart:500:25 \
    p:rgbpan:60 hold:cellauto:300:10 &
make_clip k-stopmotion-zoom-interlaced ntsc tt top-first hold:zoom:600:20 tff:grain:100 &
CODEC=h264 CONTAINER=mkv make_clip k-stopmotion-sierpinski-h264 ntsc progressive progressive \
    hold:sierpinski:700:30 p:spectrum:90 &
make_clip k-stopmotion-telecine-mptest ntsc tt top-first hold:mptest:400:15 tc:chart:150 &
CODEC=h264 CONTAINER=mkv make_clip k-highspeed-187-rgbpan hs187 progressive progressive \
    p:rgbpan:295 &
CODEC=h264 CONTAINER=mkv make_clip k-highspeed-240-grain hs240 progressive progressive \
    p:grain:150 &
CODEC=h264 CONTAINER=mkv make_clip k-highspeed-120-zoom hs120 progressive progressive p:zoom:130 &
CODEC=h264 CONTAINER=mkv make_clip k-highspeed-240-too-short hs240 progressive progressive \
    p:chart:100 &
wait
CODEC=h264 CONTAINER=mkv make_clip k-scaled-576-to-1080-grain hd25 progressive progressive \
    up576:grain:150 &
make_clip k-scaled-480-to-720-rgbpan hd720 progressive progressive up480:rgbpan:200 &
CODEC=h264 CONTAINER=mkv make_clip k-scaled-576-to-1440-zoom hd1440 progressive progressive \
    up576:zoom:100 &
CODEC=h264 CONTAINER=mp4 make_clip k-scaled-480-to-1080-chart hd30 progressive progressive \
    up480:chart:150 &
CODEC=h264 CONTAINER=mkv make_clip k-scaled-down-1080-to-576-spectrum pal progressive \
    progressive up1080:spectrum:200 &
wait
echo "$folder"
