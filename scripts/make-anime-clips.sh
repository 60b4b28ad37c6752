#!/usr/bin/env bash
# Makes the clips of animation and hybrids that the rules for them are chosen on, in FOLDER,
# unless they are there already: flat drawings held two or three film frames in 3:2 (and
# 2:3:3:2) pulldown, cut after the pulldown so that the cadence starts again at a new phase, and
# titles made at the field rate, 1 to 4 s long, between or over telecined stretches. What a clip
# and its CLIP.truth hold: scripts/labelled-clips.sh. Their held-out set:
# scripts/make-anime-heldout-clips.sh.
set -euo pipefail
folder=${1:?usage: make-anime-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip anime-twos-life-cuts ntsc tt top-first an2:life:200 an2:cels:150:2 an2:life:180:4 \
    an2:testsrc2:160:1 &
make_clip anime-threes-cels-cuts ntsc tt top-first an3:cels:240 an3:mandelbrot:200:3 \
    an3:cels2:220:1 &
make_clip anime-twos-bff-cuts ntsc bb bottom-first an2b:testsrc2:210 an2b:cels:190:2 \
    an2b:life:170:4 &
make_clip anime-mixed-holds-cuts ntsc tt top-first an2:mandelbrot:180 an3:cels2:160:2 \
    an2:bars:200:3 an3:life:150:4 &
make_clip anime-2332-title ntsc tt top-first an2332:cels:240 title:testsrc2:75 an2332:life:210 &
make_clip anime-short-shots ntsc tt top-first an2:cels2:95 an3:testsrc2:70:3 an2:life:110:1 \
    an3:cels:85:4 an2:mandelbrot:120:2 &
wait
make_clip hybrid-title-between-life ntsc tt top-first an2:life:240 title:testsrc2:60 \
    an2:life:240:2 &
make_clip hybrid-title-short-cels ntsc tt top-first an3:cels:200 title:mandelbrot:30 \
    an3:cels:200:1 &
make_clip hybrid-credits-testsrc2 ntsc tt top-first an2:testsrc2:200 credits:testsrc2:90 \
    an2:testsrc2:200:3 &
make_clip hybrid-title-long-bars ntsc tt top-first tc:bars:180 title:bars:120 an2:cels2:200:4 &
make_clip hybrid-title-start ntsc tt top-first title:life:45 an2:mandelbrot:300 &
make_clip hybrid-title-end ntsc tt top-first an3:testsrc2:300 title:cels:100 &
make_clip hybrid-two-titles ntsc tt top-first an2:cels:180 title:life:40 an2:cels:150:3 \
    credits:cels2:70 an2:cels:160:1 &
wait
echo "$folder"
