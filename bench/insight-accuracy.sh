#!/usr/bin/env bash
# The insight's accuracy on labelled clips, and its cost against the passes. Installs what is
# missing and builds as ./test does, makes the clips once (scripts/make-labelled-clips.sh, into
# $VANTREL_BUILD/insight-clips), runs the two real MPlayer passes, ffprobe and idet on each, then
# prints the table of vantrel-insight-bench. --heldout, first, takes the held-out set instead,
# --second-heldout the second held-out set, --fieldorder-heldout the held-out set of field order,
# --fieldorder-edge-heldout that of order changes at a file's start or end,
# --fieldorder-short-heldout, --fieldorder-short2-heldout and --fieldorder-short3-heldout those
# of short inserts of the other order,
# --progressive-transfer-heldout that of progressive video idet cannot tell,
# --kinds-heldout that of intra-only codecs, stop-motion and high-speed cameras, --intra-heldout
# a second one of intra-only codecs; --analog the clips of analog captures
# (scripts/make-analog-clips.sh), --analog-heldout and --analog-second-heldout their held-out
# sets; --anime the clips of animation and hybrids, --anime-heldout their held-out set.
# Other arguments go to the bench (--verbose shows each clip's timeline and windows; --windows
# writes each clip's insight JSON beside it).
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"

vantrel_install_missing
vantrel_build

bin=$VANTREL_BUILD/bin
# Without a set named, the set the rules are chosen on. A held-out set (--heldout, ...) is one no
# threshold was chosen on: --NAME takes the clips of scripts/make-NAME-clips.sh, made into
# $VANTREL_BUILD/NAME-clips. The sets of animation and hybrids (--anime) and of analog captures
# (--analog) are those their own rules are chosen on; --intra-heldout holds intra-only codecs
# whose players are told the stream's order.
clips=$VANTREL_BUILD/insight-clips
make_clips=$VANTREL_ROOT/scripts/make-labelled-clips.sh
case "${1:-}" in
--heldout | --second-heldout | --fieldorder-heldout | --fieldorder-edge-heldout | \
    --fieldorder-short-heldout | --fieldorder-short2-heldout | --fieldorder-short3-heldout | \
    --progressive-transfer-heldout | --kinds-heldout | --intra-heldout | --anime | \
    --anime-heldout | --analog | --analog-heldout | --analog-second-heldout)
    set_name=${1#--}
    shift
    clips=$VANTREL_BUILD/$set_name-clips
    make_clips=$VANTREL_ROOT/scripts/make-$set_name-clips.sh
    ;;
esac
# It makes only the clips that are not there yet
"$make_clips" "$clips" >/dev/null

# analyse TRUTH: the passes as the run starts them for the clip's container (stderr dropped),
# with their cpu seconds, then the header probes and idet with its per-frame calls, as the
# field-order check runs them
analyse() {
    local base=${1%.truth} file clip
    file=$(awk '$1 == "file" {print $2}' "$1")
    clip=$(dirname "$1")/${file:-$(basename "$base").mpg}
    # The codec's name, on which the player's pairing of the fields depends; for the clips of
    # earlier runs too
    [ -s "$base.codec" ] || ffprobe -v error -select_streams v:0 -show_entries stream=codec_name \
        -of default=nw=1:nk=1 "$clip" >"$base.codec"
    # idet over the first 30 s scaled back to the interlaced standards' heights well below the
    # picture's, as the field-order check looks for interlace scaled after weaving
    if [ ! -e "$base.height" ]; then
        local height graph="" outputs=() heights=()
        height=$(ffprobe -v error -select_streams v:0 -show_entries stream=height \
            -of default=nw=1:nk=1 "$clip" | head -n 1)
        height=${height:-0}
        for lines in 480 576 1080; do
            [ $((lines * 12)) -lt $((height * 10)) ] && heights+=("$lines")
        done
        if [ ${#heights[@]} -gt 0 ]; then
            graph="[0:v]split=${#heights[@]}"
            for k in "${!heights[@]}"; do graph+="[in$k]"; done
            for k in "${!heights[@]}"; do
                graph+=";[in$k]scale=-2:${heights[k]},idet@lines${heights[k]}[out$k]"
                outputs+=(-map "[out$k]" -f null -)
            done
            ffmpeg -nostdin -hide_banner -t 30 -i "$clip" -an -sn -filter_complex "$graph" \
                "${outputs[@]}" 2>"$base.scaled" >/dev/null
        fi
        echo "$height" >"$base.height"
    fi
    # The players pair the fields of a codec that gives them no flags in the order the stream
    # declares, as the run tells them (-field-dominance); CLIP.dominance says what they were told
    local dominance=none
    case $(cat "$base.codec") in
    ffv1 | prores | huffyuv | ffvhuff | utvideo | mjpeg | v210)
        case $(ffprobe -v error -select_streams v:0 -show_entries stream=field_order \
            -of default=nw=1:nk=1 "$clip") in
        tt | tb) dominance=0 ;;
        bb | bt) dominance=1 ;;
        esac
        ;;
    esac
    local told
    told=$(cat "$base.dominance" 2>/dev/null || echo none)
    [ -s "$base.idetframes" ] && [ "$told" = "$dominance" ] && return 0
    local demuxer=()
    case $clip in
    *.ts | *.m2ts | *.mkv) demuxer=(-demuxer lavf) ;;
    esac
    local common=(-noframedrop -lavdopts threads=4 -speed 100 "${demuxer[@]}" -v "$clip" -nosound
                  -vo null -ao null -nosub -nocorrect-pts)
    [ "$dominance" = none ] || common+=(-field-dominance "$dominance")
    # A height the filter refuses is cropped at the bottom, as the run mends it
    local crop="" width height
    IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 \
        -show_entries stream=width,height -of csv=p=0 "$clip")
    if [ $((height % 4)) -ne 0 ]; then
        crop="crop=$width:$((height - height % 4)):0:0,"
        touch "$base.cropped"
    fi
    /usr/bin/time -o "$base.cpu1" -f '%U %S' mplayer "${common[@]}" -vf "${crop}pullup" \
        </dev/null >"$base.pass1" 2>/dev/null
    /usr/bin/time -o "$base.cpu2" -f '%U %S' mplayer "${common[@]}" -vf "${crop}pp=lb,pullup" \
        </dev/null >"$base.pass2" 2>/dev/null
    cat "$base.cpu1" "$base.cpu2" | tr '\n' ' ' >"$base.cpu"
    rm -f "$base.cpu1" "$base.cpu2"
    echo "$dominance" >"$base.dominance"
    [ -s "$base.idetframes" ] && return 0
    ffprobe -v error -select_streams v:0 -show_entries stream=field_order -of default=nw=1:nk=1 \
        "$clip" >"$base.fieldorder"
    ffprobe -v error -select_streams v:0 -skip_frame nokey \
        -show_entries frame=interlaced_frame,top_field_first -of csv=p=0 "$clip" >"$base.keyframes"
    /usr/bin/time -o "$base.probecpu" -f '%U %S' ffmpeg -nostdin -hide_banner -i "$clip" -an -sn \
        -vf "idet,metadata=mode=print:file='pipe\:1'" -f null - 2>"$base.idet.part" \
        >"$base.idetframes"
    mv "$base.idet.part" "$base.idet"
}
export -f analyse
printf '%s\0' "$clips"/*.truth | xargs -0 -P "$(nproc)" -I{} bash -c 'analyse "$1"' _ {}

# The two-hour pass logs of the other benchmarks, for the collector's cost on a long source
[ -s "$clips/twohour-pass1.log" ] || "$bin/vantrel-pass-log" 1 "$clips/twohour-pass1.log"
[ -s "$clips/twohour-pass2.log" ] || "$bin/vantrel-pass-log" 2 "$clips/twohour-pass2.log"

"$bin/vantrel-insight-bench" "$@" "$clips"
