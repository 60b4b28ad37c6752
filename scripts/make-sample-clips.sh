#!/usr/bin/env bash
# Makes the three sample clips in FOLDER (default: the build tree's clips folder), unless they
# are there already: 720x480 MPEG-2 of FFmpeg's test pattern, a few seconds each.
#   progressive.mpg   29.97 frames per second, progressive
#   interlaced.mpg    59.94 pictures per second woven into fields, top field first
#   telecined.mpg     23.976 frames per second with 3:2 pulldown
# VANTREL_CLIP_SECONDS sets their length (default 5), VANTREL_CLIP_KINDS which of them to make
# (default "progressive interlaced telecined").
set -euo pipefail
folder=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/clips}
seconds=${VANTREL_CLIP_SECONDS:-5}
mkdir -p "$folder"

kinds=" ${VANTREL_CLIP_KINDS:-progressive interlaced telecined} "

make_clip() {
    local name=$1 rate=$2 filters=$3
    shift 3
    [[ $kinds == *" ${name%.mpg} "* ]] || return 0
    [ -s "$folder/$name" ] && return 0
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x480:rate=$rate" -t "$seconds" \
        ${filters:+-vf "$filters"} -c:v mpeg2video -b:v 8M -maxrate 9M -bufsize 2M "$@" \
        "$folder/$name.part.mpg"
    mv "$folder/$name.part.mpg" "$folder/$name"
}

make_clip progressive.mpg 30000/1001 ""
make_clip interlaced.mpg 60000/1001 "tinterlace=interleave_top,setfield=tff" \
    -flags +ilme+ildct -top 1
make_clip telecined.mpg 24000/1001 "telecine=first_field=top" -flags +ilme+ildct -top 1
echo "$folder"
