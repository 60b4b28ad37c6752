#!/usr/bin/env bash
# Makes the held-out clips of animation and hybrids in FOLDER, unless they are there already:
# the set that the rules for them are measured on once, made after they were fixed on their
# tuning set (scripts/make-anime-clips.sh), from other pictures, lengths, holds and phases. What
# a clip and its CLIP.truth hold: scripts/labelled-clips.sh.
set -euo pipefail
folder=${1:?usage: make-anime-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip a-anime-twos-cellauto-cuts ntsc tt top-first an2:cellauto:170 an2:cels2:210:3 \
    an2:smptebars:150:1 &
make_clip a-anime-threes-life3-cuts ntsc tt top-first an3:life3:230 an3:cellauto:180:4 \
    an3:triangle:200:2 &
make_clip a-anime-twos-bff-sierpinski ntsc bb bottom-first an2b:sierpinski:190 \
    an2b:cels:230:1 &
make_clip a-anime-holds-mixed-cuts ntsc tt top-first an3:cels:140 an2:life3:170:1 \
    an3:smptebars:160:3 an2:cellauto:130:4 &
make_clip a-anime-2332-credits ntsc tt top-first an2332:triangle:270 credits:cels:100 \
    an2332:cels2:200 &
wait
make_clip a-hybrid-title-cellauto ntsc tt top-first an2:cellauto:250 title:cels2:50 \
    an2:cellauto:220:3 &
make_clip a-hybrid-title-long-life3 ntsc tt top-first an3:life3:200 title:smptebars:110 \
    an3:life3:230:2 &
make_clip a-hybrid-credits-sierpinski ntsc tt top-first an2:sierpinski:230 \
    credits:sierpinski:45 an2:sierpinski:190:4 &
make_clip a-hybrid-title-start-cels2 ntsc tt top-first title:triangle:60 an3:cels2:280 &
make_clip a-hybrid-title-end-cellauto ntsc tt top-first tc:cellauto:260 title:life3:75 &
make_clip a-hybrid-two-titles-triangle ntsc tt top-first an2:triangle:160 title:cellauto:35 \
    an3:triangle:170:2 title:cels:90 an2:cels:150:1 &
wait
echo "$folder"
