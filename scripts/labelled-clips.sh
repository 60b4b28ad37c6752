# shellcheck shell=bash
# folder and wanted_names are set by the script that sources this one
# shellcheck disable=SC2154
# The pieces the labelled clip sets are made of; sourced by make-labelled-clips.sh (the set the
# insight's rule is chosen on) and make-heldout-clips.sh (the set it is measured on once).
# The caller sets folder (where the clips go) and wanted_names (" NAME ... ", or "  " for all).
#
# Each clip CLIP.EXT comes with CLIP.truth beside it:
#   file CLIP.EXT
#   fps RATE
#   frames N
#   order top-first | bottom-first | progressive | unknown   (the content's field order)
#   declared tt | bb | progressive | changes        (what the header says)
#   segment TYPE FIRST END [PATTERN]                 (frames [FIRST, END), TYPE as the timeline
#                                                     names it; PATTERN of a pulldown: 3:2 ...)
#   break FRAME                                      (a new 3:2 phase starts here)
#   fieldorder FIRST END ORDER                       (the content's field order of the combed
#                                                     section of frames [FIRST, END))
#   warning CODE                                     (the insight should warn so)
# Sections are made at the clip's coded rate from FFmpeg's generated sources and joined with the
# concat filter, so that every boundary is known to the frame.

# Whether the clip NAME is to be made: every clip when no names are given; the parts of
# flags-change and of order-changes-flags-change with them
wanted() {
    [ "$wanted_names" = "  " ] && return 0
    case $1 in
    part-*) [[ $wanted_names == *" flags-change "* ]] && return 0 ;;
    order-part-*) [[ $wanted_names == *" order-changes-flags-change "* ]] && return 0 ;;
    order-h-part-*) [[ $wanted_names == *" order-changes-h-flags-change-pal "* ]] && return 0 ;;
    esac
    [[ $wanted_names == *" $1 "* ]]
}

# A generated picture source at a rate and a size. The random sources get fixed seeds, and the
# gradients fixed colours and line (its seed alone does not fix them), so that a clip is the
# same picture for picture wherever it is made.
source_of() {
    local name=$1 rate=$2 size=$3 width=${3%x*} height=${3#*x}
    case $name in
    testsrc2) echo "testsrc2=size=$size:rate=$rate" ;;
    mandelbrot) echo "mandelbrot=size=$size:rate=$rate" ;;
    # cells of 4x4 pixels: sharp edges that move in steps
    life) echo "life=size=$((width / 4))x$((height / 4)):rate=$rate:seed=11:mold=10:ratio=0.5:death_color=#202020:life_color=#e0e0e0,scale=$size:flags=neighbor" ;;
    # cells of one pixel: detail as fine as the lines
    finelife) echo "life=size=$size:rate=$rate:seed=12:mold=10:ratio=0.5:death_color=#202020:life_color=#e0e0e0" ;;
    bars) echo "smptehdbars=size=$size:rate=${rate}[bars_%];color=c=white:size=80x80:rate=${rate}[box_%];[bars_%][box_%]overlay=x='mod(t*200,$((width - 80)))':y='$((height * 5 / 12))+100*sin(t*3)'" ;;
    noise) echo "testsrc2=size=$size:rate=$rate,noise=alls=40:allf=t:all_seed=13" ;;
    gradients) echo "gradients=size=$size:rate=$rate:speed=0.05:c0=0x3050a0:c1=0xd0b070:x0=80:y0=60:x1=$((width - 80)):y1=$((height - 60))" ;;
    # a camera pan over bars twice the width of the picture
    pan) echo "smptehdbars=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n*6,$width)':y=0" ;;
    # The held-out set's sources: none of them is in the set the rule is chosen on
    cellauto) echo "cellauto=size=$((width / 2))x$((height / 2)):rate=$rate:rule=110:seed=21:random_fill_ratio=0.5,scale=$size:flags=neighbor" ;;
    sierpinski) echo "sierpinski=size=$size:rate=$rate:seed=22:jump=60:type=carpet" ;;
    # a colour ramp scrolled sideways: smooth, and every line alike
    spectrum) echo "colorspectrum=size=$((width * 2))x$height:rate=$rate:type=all,crop=w=$width:h=$height:x='mod(n*4,$width)':y=0" ;;
    rgbpan) echo "rgbtestsrc=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n*5,$width)':y=0" ;;
    mptest) echo "mptestsrc=rate=$rate:test=all,scale=$size" ;;
    chart) echo "colorchart=rate=$rate:preset=reference,scale=$size,rotate=a='t*0.4':fillcolor=black" ;;
    grain) echo "smptebars=size=$size:rate=$rate,noise=alls=30:allf=t+u:all_seed=37,scroll=horizontal=0.004" ;;
    zoom) echo "mandelbrot=size=$size:rate=$rate:start_scale=2:end_scale=0.05:start_x=-0.743643887037151:start_y=0.131825904205330:outer=normalized_iteration_count" ;;
    # The second held-out set's sources, made after the rule was fixed again
    scrolltest) echo "testsrc=size=$size:rate=$rate,scroll=horizontal=0.003:vertical=0.002" ;;
    yuvpan) echo "yuvtestsrc=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n*7,$width)':y=0" ;;
    palbars) echo "pal75bars=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n*3,$width)':y=0" ;;
    haldspin) echo "haldclutsrc=level=8:rate=$rate,scale=$size,rotate=a='t*0.3':fillcolor=gray" ;;
    life3) echo "life=size=$((width / 3))x$((height / 3)):rate=$rate:seed=99:mold=25:ratio=0.3:death_color=#103040:life_color=#f0c060,scale=$size:flags=neighbor" ;;
    softgrad) echo "gradients=size=$size:rate=$rate:speed=0.1:c0=0x802040:c1=0x40c0a0:c2=0x2030f0:nb_colors=3:x0=20:y0=20:x1=$((width - 20)):y1=$((height / 2))" ;;
    triangle) echo "sierpinski=size=$size:rate=$rate:seed=5:jump=20:type=triangle" ;;
    rule30) echo "cellauto=size=$width""x$height:rate=$rate:rule=30:seed=7:random_fill_ratio=0.2" ;;
    # Analog captures' pictures: low motion (slow pans and zooms, mostly still scenes)
    slowpan) echo "smptehdbars=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n,$width)':y=0" ;;
    slowzoom) echo "mandelbrot=size=$size:rate=$rate:end_pts=6000:start_scale=2.5:end_scale=0.5:start_x=-0.743643887037151:start_y=0.131825904205330" ;;
    quietroom) echo "smptebars=size=$size:rate=${rate}[room_%];color=c=0xc0a080:size=60x90:rate=${rate}[man_%];[room_%][man_%]overlay=x='200+t*12':y='$((height / 2))'" ;;
    driftgrad) echo "gradients=size=$size:rate=$rate:speed=0.01:c0=0x405060:c1=0xb09070:x0=40:y0=40:x1=$((width - 40)):y1=$((height - 40))" ;;
    # a slow tilt: bars twice the height of the picture, one line a frame
    tiltbars) echo "smptebars=size=${width}x$((height * 2)):rate=$rate,crop=w=$width:h=$height:x=0:y='mod(n,$height)'" ;;
    # The analog held-out set's pictures
    tiltspectrum) echo "colorspectrum=size=${width}x$((height * 2)):rate=$rate:type=all,crop=w=$width:h=$height:x=0:y='mod(n,$height)'" ;;
    slowchart) echo "colorchart=rate=$rate:preset=reference,scale=$size,rotate=a='t*0.05':fillcolor=black" ;;
    quietyuv) echo "yuvtestsrc=size=$size:rate=${rate}[hall_%];color=c=0x204080:size=50x50:rate=${rate}[ball_%];[hall_%][ball_%]overlay=x='100+60*sin(t*0.5)':y='$((height / 3))+t*4'" ;;
    slowpal) echo "pal100bars=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n*2/3,$width)':y=0" ;;
    # The second analog held-out set's pictures, made after the rule was changed on the first
    quietgrad) echo "gradients=size=$size:rate=${rate}:speed=0.005:c0=0x605040:c1=0x90a0c0:x0=0:y0=0:x1=$width:y1=${height}[wall_%];color=c=0xe0e0e0:size=40x70:rate=${rate}[lamp_%];[wall_%][lamp_%]overlay=x='$((width / 2))+40*sin(t*0.3)':y='$((height / 2))'" ;;
    tiltrgb) echo "rgbtestsrc=size=${width}x$((height * 2)):rate=$rate,crop=w=$width:h=$height:x=0:y='mod(n*2/3,$height)'" ;;
    slowtest) echo "testsrc=size=$((width * 2))x$height:rate=$rate,crop=w=$width:h=$height:x='mod(n/2,$width)':y=0" ;;
    quiethald) echo "haldclutsrc=level=8:rate=$rate,scale=$size,rotate=a='t*0.02':fillcolor=gray" ;;
    # Pictures of animation: bars, and flat boxes moving over a flat ground
    smptebars) echo "smptebars=size=$size:rate=$rate" ;;
    cels) echo "color=c=0x3060c0:size=$size:rate=${rate}[ground_%];color=c=0xe04030:size=$((width / 5))x$((height / 4)):rate=${rate}[cel_%];[ground_%][cel_%]overlay=x='mod(n*37,$((width * 4 / 5)))':y='$((height / 3))+$((height / 5))*sin(n*0.7)'" ;;
    cels2) echo "color=c=0x206020:size=$size:rate=${rate}[ground_%];color=c=0xf0f0f0:size=$((width / 6))x$((height / 6)):rate=${rate}[cel_%];[ground_%][cel_%]overlay=x='$((width / 3))+$((width / 4))*cos(n*0.5)':y='mod(n*29,$((height * 5 / 6)))'" ;;
    *) echo "unknown source $name" >&2; exit 1 ;;
    esac
}

# Analog captures, as a VHS capture damages them: strong temporal noise, luma wobble, horizontal
# jitter, now and then a dropout line, chroma blur. analog_fields SEED gives the damage done to
# each field (or frame) on its own; analog_frame the letterbox bars and the still logo that the
# picture had before it was taped. ANALOG_NOISE (20 unless set) is the noise's strength.
analog_frame() {
    echo "drawbox=x=0:y=0:w=iw:h=ih/8:color=black:t=fill,drawbox=x=0:y=ih*7/8:w=iw:h=ih/8:color=black:t=fill,drawbox=x=iw-130:y=ih/8+24:w=90:h=34:color=white@0.7:t=fill"
}
analog_fields() {
    local seed=$1 noise=${ANALOG_NOISE:-20}
    echo "noise=alls=$noise:allf=t:all_seed=$seed,eq=brightness='0.05*sin(t*2.1+$seed)+0.02*sin(t*13.7)':eval=frame,crop=w=iw-8:h=ih:x='4+2*sin(n*0.9+$seed)+2*random(0)-1':y=0,pad=w=iw+8:h=ih:x=4:y=0,drawbox=x=0:y='mod(t*2221+$seed*71,ih-2)':w=iw:h=2:color=white@0.9:t=fill:enable='lt(mod(n+$seed,47),2)',boxblur=luma_radius=0:chroma_radius=3"
}

# make_clip NAME STANDARD DECLARED ORDER SECTION...
# STANDARD: ntsc (720x480, 29.97), pal (720x576, 25), hd30 (1920x1080, 29.97), hd25 (1920x1080,
# 25), d1 (NTSC D1, 720x486, 29.97: a height the pullup filter refuses, so the run crops it).
# CODEC (mpeg2, h264, ffv1, ffv1-422, prores, huffyuv, mjpeg) and CONTAINER (ps, ts, m2ts, mkv, mp4, mov)
# come from the environment;
# MPEG-2 in MPEG-PS unless they are set.
# A section is TYPE:SOURCE:FRAMES[:OFFSET], TYPE one of
#   p      progressive at the coded rate
#   dup    progressive at two thirds of the rate, each second frame shown twice
#   tff    interlaced, top field first, woven from twice the rate
#   bff    interlaced, bottom field first
#   tc     3:2 pulldown (top field first) of 23.976 frames per second; OFFSET frames of the
#          telecined stream are skipped first, so that joined pieces change the 3:2 phase
#   tcb    the same, bottom field first
#   tc2332 2:3:3:2 pulldown of 23.976 frames per second, as some cameras record 24p in 60i
#   tc2224 2:2:2:4 pulldown of 23.976 frames per second: a whole frame repeated in five, so
#          progressive frames
#   tc50   24 frames per second in 50i: one field repeated every 12 frames (pal only)
#   still  the source's first picture, repeated
#   stilli one woven frame of moving interlaced video, repeated: combed, but still
#   blend  field-blended: 50 frames per second blended to 59.94 by frame rate conversion, woven
#   up576  interlaced top first, woven at 720x576 and scaled to the clip's size without
#          deinterlacing (scaled-interlace); up480 the same at 720x480, up1080 at 1920x1080
#          (the clip's size may be smaller: scaled down)
#   hold   stop-motion before a still camera: each picture held OFFSET frames (12 unless given),
#          progressive pictures but next to no motion
#   vhs    an analog capture, interlaced top field first: low-motion pictures damaged field by
#          field (analog_fields, OFFSET its seed) with letterbox bars and a still logo
#   vhsb   the same, bottom field first
#   vhsp   a progressive film transfer at the coded rate, taped: the same damage frame by frame
#   vhstc  3:2 pulldown (top field first) of a film transfer at 23.976 frames per second damaged
#          frame by frame, so that its repeated fields stay the same
#   an2    animation on twos: flat-coloured drawings, each held two film frames, in 3:2
#          pulldown (top field first), OFFSET frames skipped as for tc; an3 on threes; an2b on
#          twos, bottom field first; an2332 on twos in 2:3:3:2 pulldown (no phase kept)
#   title  a title made at the field rate: a flat picture rolled up the screen, interlaced
#          top field first (60i-native among telecined stretches)
#   credits a telecined drawing on twos with a flat box moving over it field by field:
#          interlaced, top field first
make_clip() {
    local name=$1 standard=$2 declared=$3 order=$4
    shift 4
    wanted "$name" || return 0
    local codec=${CODEC:-mpeg2} container=${CONTAINER:-ps}
    local extension format=()
    case $container in
    ps) extension=mpg format=(-f vob) ;;
    ts) extension=ts format=(-f mpegts) ;;
    m2ts) extension=m2ts format=(-f mpegts -mpegts_m2ts_mode 1) ;;
    mkv) extension=mkv format=(-f matroska) ;;
    mp4) extension=mp4 format=(-f mp4) ;;
    mov) extension=mov format=(-f mov) ;;
    *) echo "unknown container $container" >&2; exit 1 ;;
    esac
    [ -s "$folder/$name.$extension" ] && [ -s "$folder/$name.truth" ] && return 0
    local rate size double slow film=24000/1001
    case $standard in
    pal) rate=25 double=50 slow=50/3 size=720x576 ;;
    ntsc) rate=30000/1001 double=60000/1001 slow=20000/1001 size=720x480 ;;
    hd25) rate=25 double=50 slow=50/3 size=1920x1080 ;;
    hd30) rate=30000/1001 double=60000/1001 slow=20000/1001 size=1920x1080 ;;
    d1) rate=30000/1001 double=60000/1001 slow=20000/1001 size=720x486 ;;
    hd720) rate=25 double=50 slow=50/3 size=1280x720 ;;
    hd1440) rate=25 double=50 slow=50/3 size=2560x1440 ;;
    # High-speed cameras, progressive only
    hs120) rate=120 double=240 slow=80 size=640x360 ;;
    hs187) rate=187 double=374 slow=374/3 size=640x360 ;;
    hs240) rate=240 double=480 slow=160 size=640x360 ;;
    *) echo "unknown standard $standard" >&2; exit 1 ;;
    esac
    local graph="" inputs="" truth="" position=0 index=0 previous_phase=""
    for section in "$@"; do
        IFS=: read -r type src frames offset <<<"$section"
        offset=${offset:-0}
        local chain label pattern="" phase=""
        local picture
        picture=$(source_of "$src" "$film" "$size")
        case $type in
        p) chain="$(source_of "$src" "$rate" "$size")" label=progressive ;;
        dup) chain="$(source_of "$src" "$slow" "$size"),fps=$rate" label=progressive ;;
        tff) chain="$(source_of "$src" "$double" "$size"),tinterlace=interleave_top,setfield=tff" label=interlaced ;;
        bff) chain="$(source_of "$src" "$double" "$size"),tinterlace=interleave_bottom,setfield=bff" label=interlaced ;;
        tc) chain="$picture,telecine=first_field=top,trim=start_frame=$offset" label=telecine pattern=3:2
            phase=$(( ((position - offset) % 5 + 5) % 5 )) ;;
        tcb) chain="$picture,telecine=first_field=bottom,trim=start_frame=$offset" label=telecine pattern=3:2
            phase=$(( ((position - offset) % 5 + 5) % 5 )) ;;
        tc2332) chain="$picture,telecine=first_field=top:pattern=2332,trim=start_frame=$offset" label=telecine pattern=2:3:3:2 ;;
        tc2224) chain="$picture,telecine=first_field=top:pattern=2224,trim=start_frame=$offset" label=progressive pattern=2:2:2:4 ;;
        tc50) chain="$(source_of "$src" 24 "$size"),telecine=first_field=top:pattern=222222222223,trim=start_frame=$offset" label=telecine pattern=24in50 ;;
        still) chain="$(source_of "$src" "$rate" "$size"),trim=end_frame=1,loop=loop=$((frames - 1)):size=1" label=no-motion ;;
        stilli) chain="$(source_of "$src" "$double" "$size"),trim=start_frame=10,tinterlace=interleave_top,setfield=tff,trim=end_frame=1,loop=loop=$((frames - 1)):size=1" label=no-motion ;;
        blend) chain="$(source_of "$src" 50 "$size"),framerate=fps=$double,tinterlace=interleave_top,setfield=tff" label=interlaced ;;
        up576 | up480 | up1080)
            local woven=720x${type#up}
            [ "$type" = up1080 ] && woven=1920x1080
            chain="$(source_of "$src" "$double" "$woven"),tinterlace=interleave_top,setfield=tff,scale=$size,setfield=prog" label=progressive
            truth+="warning scaled-interlace"$'\n' ;;
        hold) chain="$(source_of "$src" "$rate" "$size"),framestep=$((offset > 0 ? offset : 12)),fps=$rate" label=no-motion ;;
        vhs) chain="$(source_of "$src" "$double" "$size"),$(analog_frame),$(analog_fields "$offset"),tinterlace=interleave_top,setfield=tff" label=interlaced ;;
        vhsb) chain="$(source_of "$src" "$double" "$size"),$(analog_frame),$(analog_fields "$offset"),tinterlace=interleave_bottom,setfield=bff" label=interlaced ;;
        vhsp) chain="$(source_of "$src" "$rate" "$size"),$(analog_frame),$(analog_fields "$offset")" label=progressive ;;
        vhstc) chain="$picture,$(analog_frame),$(analog_fields "$offset"),telecine=first_field=top" label=telecine pattern=3:2
            phase=$(( position % 5 )) ;;
        # Animation and hybrids: see anime_chain below
        an2 | an3 | an2b | an2332 | title | credits)
            chain=$(anime_chain "$type" "$src" "$size" "$film" "$double" "$offset")
            label=telecine pattern=3:2
            case $type in
            an2 | an3 | an2b) phase=$(( ((position - offset) % 5 + 5) % 5 )) ;;
            an2332) pattern=2:3:3:2 ;;
            title | credits) label=interlaced pattern="" ;;
            esac ;;
        *) echo "unknown section type $type" >&2; exit 1 ;;
        esac
        chain=${chain//%/$index}
        graph+="$chain,trim=end_frame=$frames,setpts=N/($rate)/TB,format=yuv420p,setsar=1[s$index];"
        inputs+="[s$index]"
        if [ -n "$phase" ] && [ -n "$previous_phase" ] && [ "$phase" != "$previous_phase" ]; then
            truth+="break $position"$'\n'
        fi
        previous_phase=$phase
        truth+="segment $label $position $((position + frames))${pattern:+ $pattern}"$'\n'
        # The order the fields of a combed section were woven in
        local combed_order=""
        case $type in
        tff | tc | tc2332 | tc50 | blend) combed_order=top-first ;;
        bff | tcb) combed_order=bottom-first ;;
        an2 | an3 | an2332 | title | credits) combed_order=top-first ;;
        an2b) combed_order=bottom-first ;;
        esac
        case $type in
        vhs | vhstc) combed_order=top-first ;;
        vhsb) combed_order=bottom-first ;;
        esac
        if [ -n "$combed_order" ]; then
            truth+="fieldorder $position $((position + frames)) $combed_order"$'\n'
        fi
        position=$((position + frames))
        index=$((index + 1))
    done
    graph+="${inputs}concat=n=$index:v=1[out]"

    local coding=()
    case $codec in
    mpeg2)
        coding=(-c:v mpeg2video -q:v 3 -g 15)
        case $declared in
        tt) coding+=(-flags +ilme+ildct -top 1) ;;
        bb) coding+=(-flags +ilme+ildct -top 0) ;;
        esac ;;
    h264)
        coding=(-c:v libx264 -preset veryfast -crf 20 -g 30 -pix_fmt yuv420p)
        case $declared in
        tt) coding+=(-flags +ilme+ildct -top 1 -x264-params tff=1) ;;
        bb) coding+=(-flags +ilme+ildct -top 0 -x264-params bff=1) ;;
        esac ;;
    # Intra-only codecs: FFmpeg's own flags the frames from the filters' fields, and the header
    # from them (tb for top-first)
    ffv1) coding=(-c:v ffv1 -pix_fmt yuv420p) ;;
    ffv1-422) coding=(-c:v ffv1 -pix_fmt yuv422p) ;;
    prores) coding=(-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le) ;;
    # Capture codecs whose encoders flag no fields: the container's header alone declares the
    # order, where DECLARED gives one
    huffyuv | mjpeg)
        coding=(-c:v huffyuv -pix_fmt yuv422p)
        [ "$codec" = mjpeg ] && coding=(-c:v mjpeg -q:v 2 -pix_fmt yuvj422p)
        case $declared in
        tt) coding+=(-field_order tt) ;;
        bb) coding+=(-field_order bb) ;;
        esac ;;
    *) echo "unknown codec $codec" >&2; exit 1 ;;
    esac
    ffmpeg -nostdin -v error -y -filter_complex "$graph" -map "[out]" -r "$rate" "${coding[@]}" \
        "${format[@]}" "$folder/$name.part.$extension" 2>/dev/null
    mv "$folder/$name.part.$extension" "$folder/$name.$extension"
    printf 'file %s\nfps %s\nframes %s\norder %s\ndeclared %s\n%s' "$name.$extension" "$rate" \
        "$position" "$order" "$declared" "$truth" >"$folder/$name.truth"
}

# Two MPEG-PS clips joined packet by packet, each keeping its own header flags; ORDER, if given,
# is the joined clip's order line (else the second clip's)
join_clips() {
    local name=$1 first=$2 second=$3 order=${4:-}
    wanted "$name" || return 0
    [ -s "$folder/$name.mpg" ] && [ -s "$folder/$name.truth" ] && return 0
    printf "file '%s'\nfile '%s'\n" "$folder/$first.mpg" "$folder/$second.mpg" >"$folder/$name.list"
    ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$folder/$name.list" -c copy -f vob \
        "$folder/$name.part.mpg"
    mv "$folder/$name.part.mpg" "$folder/$name.mpg"
    local frames
    frames=$(awk '/^frames/ {print $2}' "$folder/$first.truth")
    {
        echo "file $name.mpg"
        grep -E '^fps' "$folder/$second.truth"
        if [ -n "$order" ]; then echo "order $order"; else grep -E '^order' "$folder/$second.truth"; fi
        echo "frames $((frames + $(awk '/^frames/ {print $2}' "$folder/$second.truth")))"
        echo "declared changes"
        grep -E '^(segment|fieldorder)' "$folder/$first.truth"
        awk -v shift="$frames" '/^segment/ {$3 += shift; $4 += shift; print}
            /^fieldorder/ {$2 += shift; $3 += shift; print}' "$folder/$second.truth"
    } >"$folder/$name.truth"
    rm -f "$folder/$name.list"
}

# Animation and hybrids. A picture made flat: few levels of brightness and colour, hard edges
flat_of() {
    echo "$1,lutyuv=y='trunc(val/48)*48+24':u='trunc(val/64)*64+32':v='trunc(val/64)*64+32'"
}

# anime_chain TYPE SOURCE SIZE FILM DOUBLE OFFSET: the chain of one section of animation or of a
# title over it (make_clip's types an2, an3, an2b, an2332, title, credits). Drawings on twos are
# the source at half the film rate, each frame shown twice at the film rate; on threes a third.
anime_chain() {
    local type=$1 src=$2 size=$3 film=$4 double=$5 offset=$6
    local width=${size%x*} height=${size#*x}
    local twos threes
    twos="$(flat_of "$(source_of "$src" 12000/1001 "$size")"),fps=$film"
    threes="$(flat_of "$(source_of "$src" 8000/1001 "$size")"),fps=$film"
    case $type in
    an2) echo "$twos,telecine=first_field=top,trim=start_frame=$offset" ;;
    an3) echo "$threes,telecine=first_field=top,trim=start_frame=$offset" ;;
    an2b) echo "$twos,telecine=first_field=bottom,trim=start_frame=$offset" ;;
    an2332) echo "$twos,telecine=first_field=top:pattern=2332,trim=start_frame=$offset" ;;
    # a picture twice the height, rolled up four lines a field
    title) echo "$(flat_of "$(source_of "$src" "$double" "${width}x$((height * 2))")"),crop=w=$width:h=$height:x=0:y='mod(n*4,$height)',tinterlace=interleave_top,setfield=tff" ;;
    # the box moves 12 lines and 16 columns a field, drawn on each field of the telecined frames
    credits) echo "$twos,telecine=first_field=top,setfield=tff,separatefields[bg_%];color=c=0xf0e040:size=$((width / 4))x$((height / 8)):rate=${double}[box_%];[bg_%][box_%]overlay=x='mod(n*16,$((width * 3 / 4)))':y='mod(n*6,$((height * 3 / 8)))':shortest=1,weave=first_field=top,setfield=tff" ;;
    esac
}
