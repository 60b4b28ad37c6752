#!/usr/bin/env bash
# Makes the labelled clips that the insight's rule is chosen on, in FOLDER, for
# bench/insight-accuracy.sh (all of them, or only the NAMEs given after FOLDER), unless they are
# there already. What a clip and its CLIP.truth hold: scripts/labelled-clips.sh. The held-out set
# that the rule is measured on once is made by scripts/make-heldout-clips.sh, from other sources.
set -euo pipefail
folder=${1:?usage: make-labelled-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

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
# Kinds of material that fool one witness or the other, and other pulldowns, codecs and
# containers
make_clip lie-gradients-flagged-interlaced ntsc tt progressive p:gradients:300 &
make_clip fine-detail-life-pal pal tt progressive p:finelife:250 &
make_clip telecine-flagged-progressive ntsc progressive top-first tc:bars:360 &
make_clip telecine-mandelbrot-tail ntsc tt top-first p:mandelbrot:200 tc:mandelbrot:240 &
make_clip telecine-2332-pan ntsc tt top-first tc2332:pan:360 &
make_clip telecine-2224-life ntsc tt progressive tc2224:life:360 &
make_clip telecine-50i-pal-pan pal tt top-first tc50:pan:300 &
make_clip repeated-frames-pan ntsc progressive progressive dup:pan:300 &
make_clip short-sections ntsc tt top-first p:testsrc2:20 tff:testsrc2:30 p:pan:45 tc:bars:40 \
    tff:mandelbrot:15 p:noise:60 tff:life:25 p:testsrc2:90 &
wait
CODEC=h264 CONTAINER=mkv make_clip telecine-2332-testsrc2-h264-mkv ntsc tt top-first \
    tc2332:testsrc2:300 &
CODEC=h264 CONTAINER=ts make_clip interlaced-hd-h264-ts hd30 tt top-first tff:bars:200 &
CONTAINER=mkv make_clip telecine-hd-mkv hd30 tt top-first tc:testsrc2:240 &
CODEC=h264 CONTAINER=mp4 make_clip progressive-hd25-h264-mp4 hd25 progressive progressive \
    p:pan:200 &
CODEC=h264 CONTAINER=mkv make_clip interlaced-pal-h264-mkv pal bb bottom-first bff:testsrc2:250 &
CODEC=h264 CONTAINER=m2ts make_clip mixed-h264-m2ts ntsc tt top-first p:bars:150 tff:pan:150 \
    tc:testsrc2:200 &
CONTAINER=ts make_clip lie-tff-flagged-bff-hd-ts hd25 bb top-first tff:noise:200 &
# Smooth pictures, where the filter finds neither the pulldown nor much motion
make_clip telecine-50i-pal-gradients pal tt top-first tc50:gradients:300 &
CODEC=h264 CONTAINER=mkv make_clip telecine-hd-gradients-h264-mkv hd30 tt top-first \
    tc:gradients:240 &
wait
# Intra-only codecs, which the player weaves bottom-first whatever their header says
CODEC=ffv1 CONTAINER=mkv make_clip intra-ffv1-tff-pal-mandelbrot pal tt top-first \
    tff:mandelbrot:250 &
CODEC=ffv1-422 CONTAINER=mkv make_clip intra-ffv1-422-tff-life ntsc tt top-first tff:life:300 &
CODEC=prores CONTAINER=mov make_clip intra-prores-tff-testsrc2 ntsc tt top-first \
    tff:testsrc2:300 &
CODEC=prores CONTAINER=mov make_clip intra-prores-tff-hd-bars hd25 tt top-first tff:bars:150 &
CODEC=ffv1 CONTAINER=mkv make_clip intra-ffv1-bff-pal-noise pal bb bottom-first bff:noise:250 &
CODEC=prores CONTAINER=mov make_clip intra-prores-bff-pan ntsc bb bottom-first bff:pan:300 &
CODEC=ffv1 CONTAINER=mkv make_clip intra-ffv1-progressive-pal-pan pal progressive progressive \
    p:pan:250 &
CODEC=prores CONTAINER=mov make_clip intra-prores-progressive-gradients ntsc progressive \
    progressive p:gradients:300 &
CODEC=ffv1-422 CONTAINER=mkv make_clip intra-ffv1-422-telecine-testsrc2 ntsc tt top-first \
    tc:testsrc2:360 &
CODEC=ffv1 CONTAINER=mkv make_clip intra-ffv1-mixed ntsc tt top-first p:testsrc2:150 \
    tff:mandelbrot:150 &
wait
# Stop-motion before a still camera about a stretch of one family, and high-speed cameras' short
# clips, whose frames are enough where their seconds are not
make_clip stopmotion-progressive-pal pal progressive progressive hold:life:300:12 p:pan:75 \
    hold:mandelbrot:400:25 &
make_clip stopmotion-interlaced ntsc tt top-first hold:testsrc2:450:15 tff:mandelbrot:90 \
    hold:bars:300:30 &
make_clip stopmotion-held-start ntsc progressive progressive hold:gradients:600:20 \
    p:testsrc2:80 &
CODEC=h264 CONTAINER=mkv make_clip stopmotion-telecine-h264-mkv ntsc tt top-first \
    hold:life:500:24 tc:pan:120 &
CODEC=h264 CONTAINER=mkv make_clip highspeed-187-pan hs187 progressive progressive p:pan:295 &
CODEC=h264 CONTAINER=mkv make_clip highspeed-240-mandelbrot hs240 progressive progressive \
    p:mandelbrot:200 &
CODEC=h264 CONTAINER=mkv make_clip highspeed-120-life hs120 progressive progressive p:life:150 &
CODEC=h264 CONTAINER=mkv make_clip highspeed-187-too-short hs187 progressive progressive \
    p:testsrc2:90 &
wait
# Interlace woven, then scaled up (or down) without deinterlacing: progressive frames with the
# scaled-interlace warning
make_clip scaled-576-to-1080-mandelbrot hd25 progressive progressive up576:mandelbrot:150 &
CODEC=h264 CONTAINER=mkv make_clip scaled-576-to-720-life hd720 progressive progressive \
    up576:life:200 &
CODEC=h264 CONTAINER=mkv make_clip scaled-480-to-1080-testsrc2 hd30 progressive progressive \
    up480:testsrc2:150 &
CODEC=h264 CONTAINER=mkv make_clip scaled-1080-to-1440-pan hd1440 progressive progressive \
    up1080:pan:100 &
CODEC=h264 CONTAINER=mkv make_clip scaled-down-1080-to-720-bars hd720 progressive progressive \
    up1080:bars:200 &
wait
join_clips flags-change part-progressive part-interlaced
rm -f "$folder/part-progressive".* "$folder/part-interlaced".*

# Field order: a programme with an insert of the other order, the flags staying or changing with
# it, and NTSC D1 (720x486), whose height the run crops for the pullup filter
make_clip order-changes-insert-flags-same ntsc tt unknown tff:mandelbrot:240 bff:life:150 \
    tff:mandelbrot:240 &
make_clip order-changes-pal-flags-same pal bb unknown bff:noise:200 tff:pan:125 \
    bff:testsrc2:200 &
make_clip order-changes-telecine-insert ntsc tt unknown tc:pan:300 bff:testsrc2:150 \
    tc:pan:240:2 &
CODEC=h264 CONTAINER=ts make_clip order-changes-hd-h264-ts hd25 tt unknown tff:bars:150 \
    bff:testsrc2:150 &
make_clip order-changes-short-insert ntsc tt unknown tff:testsrc2:200 bff:pan:45 \
    tff:testsrc2:200 &
make_clip order-part-tff ntsc tt top-first tff:life:200 &
make_clip order-part-bff ntsc bb bottom-first bff:mandelbrot:200 &
make_clip d1-interlaced-bff-testsrc2 d1 bb bottom-first bff:testsrc2:300 &
make_clip d1-interlaced-bff-pan d1 bb bottom-first bff:pan:300 &
make_clip d1-interlaced-tff-mandelbrot d1 tt top-first tff:mandelbrot:300 &
make_clip d1-telecine-bff-life d1 bb bottom-first tcb:life:360 &
make_clip d1-telecine-tff-bars d1 tt top-first tc:bars:360 &
make_clip d1-progressive-noise d1 progressive progressive p:noise:300 &
make_clip d1-order-changes d1 bb unknown bff:life:200 tff:testsrc2:150 bff:life:200 &
wait
join_clips order-changes-flags-change order-part-tff order-part-bff unknown
rm -f "$folder/order-part-tff".* "$folder/order-part-bff".*
echo "$folder"
