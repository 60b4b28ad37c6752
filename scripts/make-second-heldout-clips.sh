#!/usr/bin/env bash
# Makes the second held-out set of labelled clips in FOLDER, unless they are there already: made
# after the rule was changed once more on what the first held-out set showed, from picture
# sources that neither the tuning set nor the first held-out set has, with other seeds, section
# lengths, codecs and containers. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-second-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip s-progressive-scrolltest ntsc progressive progressive p:scrolltest:280 &
make_clip s-progressive-haldspin-flagged pal tt progressive p:haldspin:230 &
make_clip s-progressive-softgrad ntsc progressive progressive p:softgrad:300 &
make_clip s-progressive-triangle pal progressive progressive p:triangle:250 &
make_clip s-progressive-rule30 ntsc progressive progressive p:rule30:260 &
make_clip s-interlaced-tff-yuvpan ntsc tt top-first tff:yuvpan:270 &
make_clip s-interlaced-bff-life3 pal bb bottom-first bff:life3:240 &
make_clip s-interlaced-tff-softgrad ntsc tt top-first tff:softgrad:280 &
make_clip s-telecine-scrolltest ntsc tt top-first tc:scrolltest:350 &
make_clip s-telecine-bff-palbars ntsc bb bottom-first tcb:palbars:330 &
make_clip s-telecine-edits ntsc tt top-first tc:yuvpan:131 tc:life3:157:3 tc:haldspin:149:21 \
    tc:scrolltest:170:8 &
make_clip s-telecine-2332-yuvpan ntsc tt top-first tc2332:yuvpan:310 &
make_clip s-telecine-2224-haldspin ntsc tt progressive tc2224:haldspin:300 &
make_clip s-telecine-50i-scrolltest pal tt top-first tc50:scrolltest:290 &
make_clip s-still-palbars pal tt progressive still:palbars:230 &
make_clip s-still-life3 ntsc progressive progressive still:life3:260 &
wait
make_clip s-mixed-sections pal tt top-first p:haldspin:160 tff:yuvpan:220 tc:scrolltest:270 \
    p:life3:190 &
make_clip s-short-sections ntsc tt top-first p:scrolltest:16 tff:yuvpan:24 p:life3:40 \
    tff:haldspin:17 p:yuvpan:52 tff:scrolltest:21 p:haldspin:60 &
make_clip s-lie-bff-flagged-tff ntsc tt bottom-first bff:yuvpan:250 &
make_clip s-lie-interlaced-flagged-progressive pal progressive top-first tff:life3:240 &
make_clip s-telecine-flagged-progressive ntsc progressive top-first tc:haldspin:320 &
make_clip s-repeated-frames-yuvpan ntsc progressive progressive dup:yuvpan:270 &
make_clip s-blended-scrolltest ntsc tt top-first blend:scrolltest:250 &
make_clip s-still-then-telecine ntsc tt top-first still:scrolltest:110 tc:yuvpan:250 &
wait
CODEC=h264 CONTAINER=mkv make_clip s-interlaced-hd-h264-mkv hd30 tt top-first tff:scrolltest:170 &
CODEC=h264 CONTAINER=ts make_clip s-telecine-h264-ts ntsc tt top-first tc:life3:290 &
CONTAINER=mp4 make_clip s-interlaced-bff-mp4 pal bb bottom-first bff:palbars:240 &
CODEC=h264 CONTAINER=m2ts make_clip s-mixed-hd-h264-m2ts hd25 tt top-first p:yuvpan:120 \
    tff:life3:140 &
CONTAINER=ts make_clip s-progressive-hd-ts hd25 tt progressive p:scrolltest:180 &
CODEC=h264 CONTAINER=mkv make_clip s-telecine-2332-h264-mkv ntsc tt top-first tc2332:scrolltest:300 &
wait
echo "$folder"
