#!/usr/bin/env bash
# Makes the held-out clips of intra-only codecs in FOLDER, unless they are there already: the set
# that the players' pairing of these codecs in the stream's order (-field-dominance) is measured
# on once, made after it was settled on the tuning set (scripts/make-labelled-clips.sh), from
# pictures, lengths and codecs that neither the tuning set nor the kinds' held-out set use:
# FFV1 4:2:0 and 4:2:2, ProRes, HuffYUV and MJPEG, top- and bottom-first, interlaced, telecined,
# progressive and mixed. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-intra-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

# Interlaced, each codec both orders
CODEC=ffv1 CONTAINER=mkv make_clip intra2-ffv1-tff-pal-yuvpan pal tt top-first tff:yuvpan:275 &
CODEC=ffv1 CONTAINER=mkv make_clip intra2-ffv1-bff-tiltbars ntsc bb bottom-first \
    bff:tiltbars:320 &
CODEC=ffv1-422 CONTAINER=mkv make_clip intra2-ffv1-422-tff-hd-haldspin hd25 tt top-first \
    tff:haldspin:120 &
CODEC=ffv1-422 CONTAINER=mkv make_clip intra2-ffv1-422-bff-pal-life3 pal bb bottom-first \
    bff:life3:260 &
CODEC=prores CONTAINER=mov make_clip intra2-prores-tff-scrolltest ntsc tt top-first \
    tff:scrolltest:330 &
CODEC=prores CONTAINER=mov make_clip intra2-prores-bff-pal-tiltspectrum pal bb bottom-first \
    bff:tiltspectrum:240 &
wait
CODEC=huffyuv CONTAINER=mkv make_clip intra2-huffyuv-tff-pal-triangle pal tt top-first \
    tff:triangle:250 &
CODEC=huffyuv CONTAINER=mkv make_clip intra2-huffyuv-bff-yuvpan ntsc bb bottom-first \
    bff:yuvpan:300 &
CODEC=mjpeg CONTAINER=mov make_clip intra2-mjpeg-tff-life3 ntsc tt top-first tff:life3:300 &
CODEC=mjpeg CONTAINER=mkv make_clip intra2-mjpeg-bff-pal-scrolltest pal bb bottom-first \
    bff:scrolltest:250 &
# Interlaced in a container that declares no order
CODEC=huffyuv CONTAINER=mkv make_clip intra2-huffyuv-tff-undeclared-tiltspectrum ntsc \
    progressive top-first tff:tiltspectrum:270 &
wait
# Telecined: FFV1's and ProRes's headers follow the first frames, which 3:2 pulldown leaves
# progressive; HuffYUV's and MJPEG's the container's word
CODEC=ffv1 CONTAINER=mkv make_clip intra2-ffv1-telecine-haldspin ntsc tt top-first \
    tc:haldspin:400 &
CODEC=prores CONTAINER=mov make_clip intra2-prores-telecine-tiltbars ntsc tt top-first \
    tc:tiltbars:360 &
CODEC=huffyuv CONTAINER=mkv make_clip intra2-huffyuv-telecine-yuvpan ntsc tt top-first \
    tc:yuvpan:360 &
CODEC=mjpeg CONTAINER=mov make_clip intra2-mjpeg-telecine-bff-scrolltest ntsc bb bottom-first \
    tcb:scrolltest:380 &
wait
# Progressive, and mixed
CODEC=ffv1 CONTAINER=mkv make_clip intra2-ffv1-progressive-triangle ntsc progressive \
    progressive p:triangle:280 &
CODEC=prores CONTAINER=mov make_clip intra2-prores-progressive-life3 ntsc progressive \
    progressive p:life3:300 &
CODEC=huffyuv CONTAINER=mkv make_clip intra2-huffyuv-progressive-pal-tiltspectrum pal \
    progressive progressive p:tiltspectrum:250 &
CODEC=mjpeg CONTAINER=mov make_clip intra2-mjpeg-progressive-haldspin ntsc progressive \
    progressive p:haldspin:260 &
CODEC=ffv1-422 CONTAINER=mkv make_clip intra2-ffv1-422-mixed-rule30 ntsc tt top-first \
    p:rule30:150 tff:scrolltest:200 &
CODEC=prores CONTAINER=mov make_clip intra2-prores-mixed-yuvpan ntsc tt top-first \
    tff:yuvpan:200 p:triangle:150 &
wait
echo "$folder"
