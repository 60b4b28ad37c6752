#!/usr/bin/env bash
# Makes the held-out clips of analog captures in FOLDER, unless they are there already: the set
# that the rule for noisy interlaced fields is measured on once, made after its thresholds were
# fixed on scripts/make-analog-clips.sh's, from other low-motion pictures, with other seeds,
# lengths and strengths of noise. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-analog-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip a-analog-interlaced-tff-tiltspectrum ntsc tt top-first vhs:tiltspectrum:520:31 &
make_clip a-analog-interlaced-tff-pal-slowchart pal tt top-first vhs:slowchart:430:32 &
make_clip a-analog-interlaced-tff-quietyuv ntsc tt top-first vhs:quietyuv:820:33 &
make_clip a-analog-interlaced-bff-pal-slowpal pal bb bottom-first vhsb:slowpal:640:34 &
make_clip a-analog-interlaced-bff-tiltspectrum ntsc bb bottom-first vhsb:tiltspectrum:350:35 &
ANALOG_NOISE=14 make_clip a-analog-interlaced-bff-pal-quietyuv-light pal bb bottom-first \
    vhsb:quietyuv:280:36 &
ANALOG_NOISE=36 make_clip a-analog-interlaced-tff-slowpal-heavy ntsc tt top-first \
    vhs:slowpal:470:37 &
wait
make_clip a-analog-interlaced-tff-pal-scenes pal tt top-first vhs:slowchart:260:38 \
    vhs:quietyuv:240:39 vhs:tiltspectrum:230:40 &
ANALOG_NOISE=26 CODEC=h264 CONTAINER=mkv make_clip a-analog-interlaced-bff-h264-mkv ntsc bb \
    bottom-first vhsb:slowchart:560:41 &
make_clip a-analog-progressive-tiltspectrum ntsc progressive progressive vhsp:tiltspectrum:390:42 &
ANALOG_NOISE=26 make_clip a-analog-progressive-pal-quietyuv-flagged pal tt progressive \
    vhsp:quietyuv:330:43 &
make_clip a-analog-progressive-pal-slowchart pal progressive progressive vhsp:slowchart:600:44 &
make_clip a-analog-telecine-slowpal ntsc tt top-first vhstc:slowpal:540:45 &
ANALOG_NOISE=14 make_clip a-analog-telecine-tiltspectrum ntsc tt top-first \
    vhstc:tiltspectrum:330:46 &
make_clip a-analog-telecine-quietyuv ntsc tt top-first vhstc:quietyuv:780:47 &
wait
echo "$folder"
