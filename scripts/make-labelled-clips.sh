#!/usr/bin/env bash
# Makes labelled clips in FOLDER for bench/insight-accuracy.sh (all of them, or only the NAMEs
# given after FOLDER), unless they are there already:
# MPEG-2 in MPEG-PS, each made of sections of known type and length, with CLIP.truth beside it:
#   fps RATE
#   frames N
#   order top-first | bottom-first | progressive | unknown   (the content's field order)
#   declared tt | bb | progressive                  (what the header says)
#   segment TYPE FIRST END                           (frames [FIRST, END), TYPE as the timeline names it)
#   break FRAME                                      (a new 3:2 phase starts here)
# Sections are made at the clip's coded rate from FFmpeg's generated sources and joined with the
# concat filter, so that every boundary is known to the frame.
set -euo pipefail
folder=${1:?usage: make-labelled-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"

# Whether the clip NAME is to be made: every clip when no names are given; the parts of
# flags-change with it
wanted() {
    [ "$wanted_names" = "  " ] && return 0
    case $1 in
    part-*) [[ $wanted_names == *" flags-change "* ]] && return 0 ;;
    esac
    [[ $wanted_names == *" $1 "* ]]
}

# A generated picture source at a rate, 720x480 (ntsc) or 720x576 (pal). The random sources get
# fixed seeds, and the gradients fixed colours and line (its seed alone does not fix them), so
# that a clip is the same picture for picture wherever it is made.
source_of() {
    local name=$1 rate=$2 size=$3 height=${3#*x}
    case $name in
    testsrc2) echo "testsrc2=size=$size:rate=$rate" ;;
    mandelbrot) echo "mandelbrot=size=$size:rate=$rate" ;;
    # cells of 4x4 pixels: sharp edges that move in steps
    life) echo "life=size=180x$((height / 4)):rate=$rate:seed=11:mold=10:ratio=0.5:death_color=#202020:life_color=#e0e0e0,scale=$size:flags=neighbor" ;;
    # cells of one pixel: detail as fine as the lines
    finelife) echo "life=size=$size:rate=$rate:seed=12:mold=10:ratio=0.5:death_color=#202020:life_color=#e0e0e0" ;;
    bars) echo "smptehdbars=size=$size:rate=$rate[bars_%];color=c=white:size=80x80:rate=$rate[box_%];[bars_%][box_%]overlay=x='mod(t*200,640)':y='200+100*sin(t*3)'" ;;
    noise) echo "testsrc2=size=$size:rate=$rate,noise=alls=40:allf=t:all_seed=13" ;;
    gradients) echo "gradients=size=$size:rate=$rate:speed=0.05:c0=0x3050a0:c1=0xd0b070:x0=80:y0=60:x1=640:y1=$((height - 60))" ;;
    # a camera pan over bars twice the width of the picture
    pan) echo "smptehdbars=size=1440x$height:rate=$rate,crop=w=720:h=$height:x='mod(n*6,720)':y=0" ;;
    *) echo "unknown source $name" >&2; exit 1 ;;
    esac
}

# make_clip NAME ntsc|pal DECLARED ORDER SECTION...
# A section is TYPE:SOURCE:FRAMES[:OFFSET], TYPE one of
#   p      progressive at the coded rate
#   tff    interlaced, top field first, woven from twice the rate
#   bff    interlaced, bottom field first
#   tc     3:2 pulldown (top field first) of 23.976 frames per second; OFFSET frames of the
#          telecined stream are skipped first, so that joined pieces change the 3:2 phase
#   still  the source's first picture, repeated
#   stilli one woven frame of moving interlaced video, repeated: combed, but still
#   blend  field-blended: 50 frames per second blended to 59.94 by frame rate conversion, woven
make_clip() {
    local name=$1 standard=$2 declared=$3 order=$4
    shift 4
    wanted "$name" || return 0
    [ -s "$folder/$name.mpg" ] && [ -s "$folder/$name.truth" ] && return 0
    local rate size double
    if [ "$standard" = pal ]; then
        rate=25 double=50 size=720x576
    else
        rate=30000/1001 double=60000/1001 size=720x480
    fi
    local graph="" inputs="" truth="" position=0 index=0 previous_phase=""
    for section in "$@"; do
        IFS=: read -r type src frames offset <<<"$section"
        offset=${offset:-0}
        local chain label phase=""
        case $type in
        p) chain="$(source_of "$src" "$rate" "$size")" label=progressive ;;
        tff) chain="$(source_of "$src" "$double" "$size"),tinterlace=interleave_top,setfield=tff" label=interlaced ;;
        bff) chain="$(source_of "$src" "$double" "$size"),tinterlace=interleave_bottom,setfield=bff" label=interlaced ;;
        tc) chain="$(source_of "$src" 24000/1001 "$size"),telecine=first_field=top,trim=start_frame=$offset" label=telecine
            phase=$(( ((position - offset) % 5 + 5) % 5 )) ;;
        tcb) chain="$(source_of "$src" 24000/1001 "$size"),telecine=first_field=bottom,trim=start_frame=$offset" label=telecine
            phase=$(( ((position - offset) % 5 + 5) % 5 )) ;;
        still) chain="$(source_of "$src" "$rate" "$size"),trim=end_frame=1,loop=loop=$((frames - 1)):size=1" label=no-motion ;;
        stilli) chain="$(source_of "$src" "$double" "$size"),trim=start_frame=10,tinterlace=interleave_top,setfield=tff,trim=end_frame=1,loop=loop=$((frames - 1)):size=1" label=no-motion ;;
        blend) chain="$(source_of "$src" 50 "$size"),framerate=fps=$double,tinterlace=interleave_top,setfield=tff" label=interlaced ;;
        *) echo "unknown section type $type" >&2; exit 1 ;;
        esac
        chain=${chain//%/$index}
        graph+="$chain,trim=end_frame=$frames,setpts=N/($rate)/TB,format=yuv420p,setsar=1[s$index];"
        inputs+="[s$index]"
        if [ -n "$phase" ] && [ -n "$previous_phase" ] && [ "$phase" != "$previous_phase" ]; then
            truth+="break $position"$'\n'
        fi
        previous_phase=$phase
        truth+="segment $label $position $((position + frames))"$'\n'
        position=$((position + frames))
        index=$((index + 1))
    done
    graph+="${inputs}concat=n=$index:v=1[out]"

    local flags=()
    case $declared in
    tt) flags=(-flags +ilme+ildct -top 1) ;;
    bb) flags=(-flags +ilme+ildct -top 0) ;;
    esac
    ffmpeg -nostdin -v error -y -filter_complex "$graph" -map "[out]" -r "$rate" \
        -c:v mpeg2video -q:v 3 -g 15 "${flags[@]}" -f vob "$folder/$name.part.mpg" 2>/dev/null
    mv "$folder/$name.part.mpg" "$folder/$name.mpg"
    printf 'fps %s\nframes %s\norder %s\ndeclared %s\n%s' "$rate" "$position" "$order" "$declared" \
        "$truth" >"$folder/$name.truth"
}

# Two clips joined packet by packet, each keeping its own header flags
join_clips() {
    local name=$1 first=$2 second=$3
    wanted "$name" || return 0
    [ -s "$folder/$name.mpg" ] && [ -s "$folder/$name.truth" ] && return 0
    printf "file '%s'\nfile '%s'\n" "$folder/$first.mpg" "$folder/$second.mpg" >"$folder/$name.list"
    ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$folder/$name.list" -c copy -f vob \
        "$folder/$name.part.mpg"
    mv "$folder/$name.part.mpg" "$folder/$name.mpg"
    local frames
    frames=$(awk '/^frames/ {print $2}' "$folder/$first.truth")
    {
        grep -E '^(fps|order)' "$folder/$second.truth"
        echo "frames $((frames + $(awk '/^frames/ {print $2}' "$folder/$second.truth")))"
        echo "declared changes"
        grep '^segment' "$folder/$first.truth"
        awk -v shift="$frames" '/^segment/ {print $1, $2, $3 + shift, $4 + shift}' "$folder/$second.truth"
    } >"$folder/$name.truth"
    rm -f "$folder/$name.list"
}

make_clip progressive-testsrc2 ntsc progressive progressive p:testsrc2:300 &
make_clip progressive-pal-pan pal progressive progressive p:pan:250 &
make_clip progressive-gradients ntsc progressive progressive p:gradients:300 &
make_clip interlaced-tff-mandelbrot ntsc tt top-first tff:mandelbrot:300 &
make_clip interlaced-tff-life ntsc tt top-first tff:life:300 &
make_clip interlaced-bff-pal-noise pal bb bottom-first bff:noise:250 &
make_clip interlaced-bff-bars ntsc bb bottom-first bff:bars:300 &
make_clip telecine-testsrc2 ntsc tt top-first tc:testsrc2:360 &
make_clip telecine-mandelbrot ntsc tt top-first tc:mandelbrot:360 &
make_clip telecine-bff-gradients ntsc bb bottom-first tcb:gradients:360 &
make_clip telecine-bff-life ntsc bb bottom-first tcb:life:360 &
make_clip interlaced-tff-gradients ntsc tt top-first tff:gradients:300 &
make_clip progressive-mandelbrot ntsc progressive progressive p:mandelbrot:300 &
wait
make_clip telecine-edits ntsc tt top-first tc:bars:137 tc:bars:151:301 tc:pan:123:17 \
    tc:testsrc2:200:42 &
make_clip telecine-edits-life ntsc tt top-first tc:life:211 tc:life:97:450 tc:noise:163:3 &
make_clip telecine-edits-many ntsc tt top-first tc:testsrc2:131 tc:pan:89:3 tc:noise:167:11 \
    tc:life:113:29 tc:bars:149:7 tc:mandelbrot:121:54 tc:testsrc2:97:400 &
make_clip short-mixed ntsc tt top-first p:testsrc2:90 tff:testsrc2:90 tc:pan:120 tc:pan:90:203 &
# Edits every half second or so: the filter finds each new phase within a cycle or two
make_clip telecine-dense-edits ntsc tt top-first tc:testsrc2:17:0 tc:testsrc2:13:101 \
    tc:testsrc2:19:37 tc:testsrc2:14:202 tc:testsrc2:16:63 tc:testsrc2:18:309 tc:testsrc2:13:148 \
    tc:testsrc2:17:401 tc:testsrc2:15:22 tc:testsrc2:19:257 tc:testsrc2:14:88 tc:testsrc2:16:333 \
    tc:testsrc2:13:171 tc:testsrc2:17:9 tc:testsrc2:18:222 tc:testsrc2:14:360 tc:testsrc2:19:51 \
    tc:testsrc2:16:129 tc:testsrc2:13:288 tc:testsrc2:15:77 &
make_clip mixed-four-sections ntsc tt top-first p:testsrc2:300 tff:mandelbrot:300 \
    tc:life:450 p:noise:300 &
make_clip mixed-pal pal bb bottom-first p:life:200 bff:pan:250 p:mandelbrot:200 &
make_clip mixed-telecine-interlaced ntsc tt top-first tc:pan:300 tff:testsrc2:240 tc:bars:300:2 &
make_clip mixed-progressive-interlaced ntsc tt top-first p:testsrc2:150 tff:testsrc2:150 &
make_clip still-bars ntsc tt progressive still:bars:300 &
make_clip still-pal-mandelbrot pal progressive progressive still:mandelbrot:250 &
# Woven from top-first fields, but without motion no order can be seen in it
make_clip still-combed ntsc tt unknown stilli:testsrc2:300 &
make_clip still-then-motion ntsc progressive progressive still:testsrc2:150 p:testsrc2:300 &
make_clip blended-fields ntsc tt top-first blend:testsrc2:300 &
make_clip lie-progressive-flagged-interlaced ntsc tt progressive p:pan:300 &
make_clip lie-bff-flagged-tff ntsc tt bottom-first bff:testsrc2:300 &
make_clip lie-interlaced-flagged-progressive ntsc progressive top-first tff:testsrc2:300 &
make_clip fine-detail-life ntsc progressive progressive p:finelife:300 &
make_clip too-short-interlaced ntsc tt top-first tff:testsrc2:45 &
make_clip part-progressive ntsc progressive progressive p:noise:150 &
make_clip part-interlaced ntsc tt top-first tff:pan:150 &
wait
join_clips flags-change part-progressive part-interlaced
rm -f "$folder/part-progressive".* "$folder/part-interlaced".*
echo "$folder"
