#!/usr/bin/env bash
# Makes the clips of the container matrix in FOLDER, unless they are there already.
#
# Four short streams, each copied without coding it anew (ffmpeg -c copy) into every container
# that takes it:
#   tc      MPEG-2, 3:2 pulldown of 23.976 frames a second, top field first
#   ibff    MPEG-2, interlaced, bottom field first
#   h264i   H.264, interlaced, top field first
#   h264p   H.264, progressive, 29.97 frames a second
# into .mpg, .vob, .ts, .m2ts, .mts, .mp4, .m4v, .mov, .mkv, .avi and the elementary streams
# .m2v (MPEG-2) and .264 (H.264); FFmpeg cannot write H.264 into MPEG-PS, so H.264's first copy
# is its .mkv. Then files that the player reads only with some help, or that tell their time in
# other ways:
#   vp9.webm             VP9 of the progressive picture
#   theora.ogv           Ogg/Theora, progressive
#   mpeg1.m1v, mpeg1.mpg MPEG-1 video, raw and in MPEG-PS, progressive
#   d1-486.mpg           MPEG-2 interlaced, 720x486 (D1 as captured): a height not divisible by 4
#   pan-450.mp4          H.264 progressive, 800x450
#   prores.mkv           ProRes in Matroska (a QuickTime codec), progressive
#   one-frame.mpg        a single picture
#   vfr.mp4              H.264 at 30 frames a second, then at 15 (as a phone records in the dark)
#   vfr.avi              MPEG-4 Part 2 of the same timestamps in AVI, empty chunks for the gaps
#   tc-10h.ts            the telecined stream of 202 s, starting at ten hours
#   joined.ts            two interlaced recordings joined with cat: the timestamps start again
#   cut.ts               an interlaced recording cut at a byte a third in: it starts mid-GOP
#   soft.ts, soft.mpg    MPEG-2 of 23.976 film frames with soft pulldown flags (needs the
#                        program that $VANTREL_SOFTPULLDOWN names; not made without it)
set -euo pipefail
folder=${1:?usage: make-container-clips.sh FOLDER}
mkdir -p "$folder"
cd "$folder"

ff() {
    ffmpeg -nostdin -v error -y "$@"
}

# made NAME COMMAND...: runs the command, which writes NAME.part.EXT, unless NAME is there
made() {
    local name=$1
    shift
    [ -s "$name" ] && return 0
    "$@"
    mv "${name%.*}.part.${name##*.}" "$name"
}

seconds=4
size=352x240

# The streams, each in its first container
made tc.mpg ff -f lavfi -i "testsrc2=size=$size:rate=24000/1001" -t $seconds \
    -vf "telecine=first_field=top" -c:v mpeg2video -b:v 3M -flags +ilme+ildct -top 1 tc.part.mpg
made ibff.mpg ff -f lavfi -i "testsrc2=size=$size:rate=60000/1001" -t $seconds \
    -vf "tinterlace=interleave_bottom,setfield=bff" -c:v mpeg2video -b:v 3M -flags +ilme+ildct \
    -top 0 ibff.part.mpg
made h264i.mkv ff -f lavfi -i "testsrc2=size=$size:rate=60000/1001" -t $seconds \
    -vf "tinterlace=interleave_top,setfield=tff" -c:v libx264 -preset veryfast -b:v 2M \
    -flags +ilme+ildct -x264opts tff=1 h264i.part.mkv
made h264p.mkv ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -t $seconds -c:v libx264 \
    -preset veryfast -b:v 2M h264p.part.mkv

# copy STREAM FIRST EXTENSION...: the stream copied into each container
copy() {
    local stream=$1 first=$2 extension
    shift 2
    for extension in "$@"; do
        local options=()
        case $extension in
        # The iPod muxer takes no MPEG-2; MP4's does
        m4v) options=(-f mp4) ;;
        # AVI and the raw stream need H.264's start codes
        avi | 264) [ "${stream#h264}" != "$stream" ] && options=(-bsf:v h264_mp4toannexb) ;;
        esac
        [ "$extension" = 264 ] && options+=(-f h264)
        [ "$extension" = m2v ] && options+=(-f mpeg2video)
        made "$stream.$extension" ff -i "$first" -c copy "${options[@]}" "$stream.part.$extension"
    done
}
copy tc tc.mpg vob ts m2ts mts mp4 m4v mov mkv avi m2v
copy ibff ibff.mpg vob ts m2ts mts mp4 m4v mov mkv avi m2v
copy h264i h264i.mkv ts m2ts mts mp4 m4v mov avi 264
copy h264p h264p.mkv ts m2ts mts mp4 m4v mov avi 264

# A camera pan over bars twice the picture's width: sharp and moving, which FFmpeg's idet takes
# for progressive, as it is
pan="smptehdbars=size=1600x450:rate=30000/1001,crop=w=800:h=450:x='mod(n*6,800)':y=0"
made vp9.webm ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -t $seconds -c:v libvpx-vp9 \
    -deadline realtime -cpu-used 8 -b:v 2M vp9.part.webm
made theora.ogv ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -t $seconds -c:v libtheora \
    -q:v 7 theora.part.ogv
made mpeg1.m1v ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -t $seconds -c:v mpeg1video \
    -b:v 2M -f mpeg1video mpeg1.part.m1v
made mpeg1.mpg ff -i mpeg1.m1v -c copy -f mpeg mpeg1.part.mpg
made d1-486.mpg ff -f lavfi -i "testsrc2=size=720x486:rate=60000/1001" -t $seconds \
    -vf "tinterlace=interleave_top,setfield=tff" -c:v mpeg2video -b:v 6M -flags +ilme+ildct -top 1 \
    d1-486.part.mpg
made pan-450.mp4 ff -f lavfi -i "$pan" -t $seconds -c:v libx264 -preset veryfast -b:v 2M \
    pan-450.part.mp4
made prores.mkv ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -t $seconds -c:v prores \
    prores.part.mkv
made one-frame.mpg ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -frames:v 1 \
    -c:v mpeg2video one-frame.part.mpg
# 60 frames at 30 a second, then 60 at 15
vfr="setpts='if(lt(N,60),N/30,2+(N-60)/15)/TB'"
made vfr.mp4 ff -f lavfi -i "$pan" -t 6 -vf "$vfr" -fps_mode vfr -c:v libx264 -preset veryfast \
    -b:v 2M vfr.part.mp4
made vfr.avi ff -f lavfi -i "$pan" -t 6 -vf "$vfr" -fps_mode vfr -c:v mpeg4 -q:v 3 -r 30 \
    vfr.part.avi

made tc-10h.ts ff -f lavfi -i "testsrc2=size=160x120:rate=24000/1001" -t 202 \
    -vf "telecine=first_field=top" -c:v mpeg2video -b:v 1M -flags +ilme+ildct -top 1 \
    -output_ts_offset 36000 tc-10h.part.ts
interlaced() { # NAME OFFSET HUE
    made "$1" ff -f lavfi -i "testsrc2=size=$size:rate=60000/1001" -t $seconds \
        -vf "tinterlace=interleave_top,setfield=tff,hue=h=$3" -c:v mpeg2video -b:v 3M \
        -flags +ilme+ildct -top 1 -output_ts_offset "$2" "${1%.ts}.part.ts"
}
interlaced recording-1.ts 36000 0
interlaced recording-2.ts 100 120
[ -s joined.ts ] || { cat recording-1.ts recording-2.ts >joined.part.ts && mv joined.part.ts joined.ts; }
[ -s cut.ts ] || {
    tail -c +$(($(stat -c %s recording-1.ts) / 3 + 77)) recording-1.ts >cut.part.ts
    mv cut.part.ts cut.ts
}

if [ -n "${VANTREL_SOFTPULLDOWN:-}" ]; then
    made film.m2v ff -f lavfi -i "testsrc2=size=$size:rate=24000/1001" -t $seconds \
        -c:v mpeg2video -bf 0 -b:v 3M -f mpeg2video film.part.m2v
    [ -s soft.m2v ] || { "$VANTREL_SOFTPULLDOWN" film.m2v soft.part.m2v && mv soft.part.m2v soft.m2v; }
    made soft.ts ff -fflags +genpts -r 30000/1001 -i soft.m2v -c copy soft.part.ts
    made soft.mpg ff -fflags +genpts -r 30000/1001 -i soft.m2v -c copy -f vob soft.part.mpg
fi
echo "$folder"
