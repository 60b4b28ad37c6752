#!/usr/bin/env bash
# Makes the held-out clips of field order in FOLDER, unless they are there already: inserts of
# the other order (the flags staying or changing with them) and NTSC D1 (720x486), from other
# picture sources and lengths than the tuning set's (scripts/make-labelled-clips.sh), made once
# the thresholds were chosen. bench/insight-accuracy.sh --fieldorder-heldout measures them.
set -euo pipefail
folder=${1:?usage: make-fieldorder-heldout-clips.sh FOLDER [NAME...]}
shift
wanted_names=" $* "
mkdir -p "$folder"
# shellcheck source=labelled-clips.sh
source "$(dirname "$0")/labelled-clips.sh"

make_clip order-changes-h-grain-insert ntsc tt unknown tff:grain:270 bff:chart:120 \
    tff:grain:210 &
make_clip order-changes-h-pal-rgbpan pal bb unknown bff:rgbpan:180 tff:cellauto:100 \
    bff:zoom:175 &
make_clip order-changes-h-telecine-chart ntsc tt unknown tc:chart:270 bff:grain:135 \
    tc:rgbpan:200:3 &
CODEC=h264 CONTAINER=mkv make_clip order-changes-h-bff-first-h264-mkv ntsc bb unknown \
    bff:sierpinski:210 tff:chart:180 &
make_clip order-changes-h-two-inserts ntsc tt unknown tff:zoom:180 bff:rgbpan:90 \
    tff:zoom:150 bff:grain:75 tff:chart:120 &
make_clip order-h-part-bff pal bb bottom-first bff:grain:175 &
make_clip order-h-part-tff pal tt top-first tff:rgbpan:175 &
make_clip d1-h-interlaced-bff-grain d1 bb bottom-first bff:grain:270 &
make_clip d1-h-interlaced-bff-chart d1 bb bottom-first bff:chart:240 &
make_clip d1-h-interlaced-tff-rgbpan d1 tt top-first tff:rgbpan:260 &
make_clip d1-h-telecine-bff-zoom d1 bb bottom-first tcb:zoom:330 &
make_clip d1-h-progressive-cellauto d1 progressive progressive p:cellauto:280 &
make_clip d1-h-order-changes d1 tt unknown tff:chart:180 bff:rgbpan:150 tff:grain:160 &
wait
join_clips order-changes-h-flags-change-pal order-h-part-bff order-h-part-tff unknown
rm -f "$folder/order-h-part-bff".* "$folder/order-h-part-tff".*

# Made after the rule was changed once more, on seeing the clips above: measured once
make_clip order-changes-s-yuvpan-insert ntsc tt unknown tff:yuvpan:230 bff:life3:110 \
    tff:scrolltest:190 &
make_clip order-changes-s-pal-palbars pal bb unknown bff:palbars:160 tff:triangle:90 \
    bff:haldspin:150 &
make_clip order-changes-s-telecine-scrolltest ntsc tt unknown tc:scrolltest:250 bff:yuvpan:120 \
    tc:life3:210:1 &
make_clip d1-s-interlaced-bff-yuvpan d1 bb bottom-first bff:yuvpan:250 &
make_clip d1-s-telecine-bff-scrolltest d1 bb bottom-first tcb:scrolltest:300 &
make_clip d1-s-order-changes d1 bb unknown bff:palbars:170 tff:life3:130 bff:haldspin:160 &
wait
echo "$folder"
