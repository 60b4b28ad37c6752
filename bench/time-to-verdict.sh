#!/usr/bin/env bash
# Time to verdict: how long vantrel-cli takes for one source and for a batch, against what the
# player and FFmpeg take for the same files, wall and cpu time, medians of interleaved rounds.
#   1. one source, whole file, for 480i MPEG-2 (120 s), 1080i H.264 (60 s) and telecined 480
#      MPEG-2 (120 s): the tool, the two bare passes one after the other (as the tool used to
#      run them, with the decoder threads its log shows), pass 2 alone as the tool now starts it
#      (the slower pass: no run of both can be shorter), ffmpeg -vf idet, and plain decode
#   2. the window over the same sources (vantrel-window-time, offscreen): its passes run one after
#      the other, so its time is set against the bare passes one after the other; FFmpeg's look
#      at the field order runs beside them and should add nothing
#   3. a batch of 16 clips (MPEG-2 480, 30 s each, of the three kinds): --jobs 1, 2, 4, 8 and the
#      processor count, against idet over the same files with xargs -P
#   4. one long source in pieces: 20 minutes of 480i MPEG-2, interlaced and telecined, and 5
#      minutes of 1080i H.264 in a transport stream (BENCH_LONG_SD_SECONDS, BENCH_LONG_HD_SECONDS):
#      --pieces 1 against --pieces auto, against idet over the whole file and idet in as many
#      pieces at once; how many seams were repaired and passes played whole, and whether the
#      answers are the same (BENCH_PIECE_ROUNDS rounds, default 3)
# Builds in $VANTREL_BUILD (default build/); BENCH_ROUNDS (default 5) sets the rounds and
# BENCH_SECTIONS (default "1 2 3 4") the sections. Prints the machine's load before and after:
# other work on the machine shows in every figure.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
# shellcheck source=hdclip.sh
source "$(dirname "$0")/hdclip.sh"
vantrel_install_missing
vantrel_build

bin=$VANTREL_BUILD/bin
work=$VANTREL_BUILD/bench-work/time-to-verdict
rounds=${BENCH_ROUNDS:-5}
cores=$(nproc)
mkdir -p "$work"
times=$work/time.out

section() { printf '\n== %s ==\n' "$*"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
goal() { awk -v v="$1" -v most="$2" 'BEGIN { print (v <= most ? "met" : "MISSED") }'; }
# BENCH_SECTIONS (default "1 2 3 4") picks the sections to run
wants() { [[ " ${BENCH_SECTIONS:-1 2 3 4} " == *" $1 "* ]]; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# measure CMD...: runs the command with its output thrown away; sets wall and cpu (seconds, the
# command and all its children)
measure() {
    if ! /usr/bin/time -o "$times" -f '%e %U %S' "$@" >/dev/null 2>&1; then
        echo "failed: $*" >&2
        return 1
    fi
    read -r wall user system <"$times"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

echo "Machine: $cores processors; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The clips, made once
VANTREL_CLIP_SECONDS=120 "$VANTREL_ROOT/scripts/make-sample-clips.sh" "$work/sd-120s" >/dev/null
hd=$work/hd-60s/interlaced-1080i.mkv
bench_hd_clip "$hd" 60 fast
declare -A clip_of=([480i-mpeg2]=$work/sd-120s/interlaced.mpg [1080i-h264]=$hd
    [telecined-mpeg2]=$work/sd-120s/telecined.mpg)
kinds=(480i-mpeg2 1080i-h264 telecined-mpeg2)

# The bare passes as the tool used to start them: one after the other, with the decoder threads
# its log shows
shown_threads=$("$bin/vantrel-cli" --log --percent 100 "$work/sd-120s/telecined.mpg" |
    sed -n 's/.*-lavdopts threads=\([0-9]*\).*/\1/p' | head -1)
bare_passes() {
    local container=()
    case $1 in *.mkv) container=(-demuxer mkv -nocorrect-pts) ;; esac
    local common=(-noframedrop -lavdopts "threads=$shown_threads" -speed 100 -v "$1"
        "${container[@]}" -nosound -vo null -ao null -nosub)
    mplayer "${common[@]}" -vf pullup </dev/null && mplayer "${common[@]}" -vf pp=lb,pullup </dev/null
}
# What the tool now starts each player of an MPEG-2 source with (decoderThreadsFor)
started_threads=1
second_pass() {
    local container=()
    case $1 in *.mkv) container=(-demuxer mkv -nocorrect-pts) ;; esac
    mplayer -noframedrop -lavdopts "threads=$started_threads" -speed 100 -v "$1" "${container[@]}" \
        -nosound -vo null -ao null -nosub -vf pp=lb,pullup </dev/null
}
export -f bare_passes second_pass
export shown_threads started_threads

if wants 1; then
section "One source, whole file: medians of $rounds interleaved rounds (wall / cpu, seconds)"
declare -A walls cpus
for round in $(seq "$rounds"); do
    for kind in "${kinds[@]}"; do
        clip=${clip_of[$kind]}
        measure "$bin/vantrel-cli" --percent 100 "$clip"
        walls[$kind.tool]+="$wall " cpus[$kind.tool]+="$cpu "
        measure bash -c 'bare_passes "$0" >/dev/null' "$clip"
        walls[$kind.bare]+="$wall " cpus[$kind.bare]+="$cpu "
        measure bash -c 'second_pass "$0" >/dev/null' "$clip"
        walls[$kind.pass2]+="$wall " cpus[$kind.pass2]+="$cpu "
        measure ffmpeg -nostdin -hide_banner -i "$clip" -an -vf idet -f null -
        walls[$kind.idet]+="$wall " cpus[$kind.idet]+="$cpu "
        measure ffmpeg -nostdin -hide_banner -i "$clip" -an -f null -
        walls[$kind.decode]+="$wall " cpus[$kind.decode]+="$cpu "
    done
    echo "round $round done; load $(cut -d' ' -f1 /proc/loadavg)"
done
printf '%-16s %14s %14s %14s %14s %14s %10s %10s %10s %11s\n' source "vantrel-cli" \
    "bare passes" "pass 2 alone" "idet" "decode" "tool/bare" "tool/idet" "bare/idet" "pass2/idet"
declare -A med
for kind in "${kinds[@]}"; do
    for what in tool bare pass2 idet decode; do
        # shellcheck disable=SC2086
        med[$kind.$what.wall]=$(median ${walls[$kind.$what]})
        # shellcheck disable=SC2086
        med[$kind.$what.cpu]=$(median ${cpus[$kind.$what]})
    done
    printf '%-16s %6s / %-6s %6s / %-6s %6s / %-6s %6s / %-6s %6s / %-6s %10s %10s %10s %11s\n' \
        "$kind" "${med[$kind.tool.wall]}" "${med[$kind.tool.cpu]}" "${med[$kind.bare.wall]}" \
        "${med[$kind.bare.cpu]}" "${med[$kind.pass2.wall]}" "${med[$kind.pass2.cpu]}" \
        "${med[$kind.idet.wall]}" "${med[$kind.idet.cpu]}" \
        "${med[$kind.decode.wall]}" "${med[$kind.decode.cpu]}" \
        "$(ratio "${med[$kind.tool.wall]}" "${med[$kind.bare.wall]}")" \
        "$(ratio "${med[$kind.tool.wall]}" "${med[$kind.idet.wall]}")" \
        "$(ratio "${med[$kind.bare.wall]}" "${med[$kind.idet.wall]}")" \
        "$(ratio "${med[$kind.pass2.wall]}" "${med[$kind.idet.wall]}")"
done
for kind in "${kinds[@]}"; do
    printf 'Goal, %s: the tool at most 0.65 of the bare passes: %s (%s)\n' "$kind" \
        "$(goal "$(ratio "${med[$kind.tool.wall]}" "${med[$kind.bare.wall]}")" 0.65)" \
        "$(ratio "${med[$kind.tool.wall]}" "${med[$kind.bare.wall]}")"
done
printf 'Goal, 480i-mpeg2: the tool at most 1.3 x idet: %s (%s)\n' \
    "$(goal "$(ratio "${med[480i-mpeg2.tool.wall]}" "${med[480i-mpeg2.idet.wall]}")" 1.3)" \
    "$(ratio "${med[480i-mpeg2.tool.wall]}" "${med[480i-mpeg2.idet.wall]}")"
printf 'Goal, 1080i-h264: the tool at most 2 x idet: %s (%s)\n' \
    "$(goal "$(ratio "${med[1080i-h264.tool.wall]}" "${med[1080i-h264.idet.wall]}")" 2)" \
    "$(ratio "${med[1080i-h264.tool.wall]}" "${med[1080i-h264.idet.wall]}")"

fi
if wants 2; then
section "The window, one source whole: medians of $rounds interleaved rounds (wall, seconds)"
declare -A window_walls
for round in $(seq "$rounds"); do
    for kind in "${kinds[@]}"; do
        clip=${clip_of[$kind]}
        measure env QT_QPA_PLATFORM=offscreen "$bin/vantrel-window-time" "$clip"
        window_walls[$kind.window]+="$wall "
        measure bash -c 'bare_passes "$0" >/dev/null' "$clip"
        window_walls[$kind.bare]+="$wall "
    done
    echo "round $round done; load $(cut -d' ' -f1 /proc/loadavg)"
done
printf '%-16s %10s %12s %14s\n' source window "bare passes" "window/bare"
for kind in "${kinds[@]}"; do
    # shellcheck disable=SC2086
    w=$(median ${window_walls[$kind.window]}) b=$(median ${window_walls[$kind.bare]})
    printf '%-16s %10s %12s %14s\n' "$kind" "$w" "$b" "$(ratio "$w" "$b")"
    printf 'Goal, %s: the window at most 1.05 x its bare passes: %s (%s)\n' "$kind" \
        "$(goal "$(ratio "$w" "$b")" 1.05)" "$(ratio "$w" "$b")"
done

fi
if wants 3; then
section "Batch: 16 clips of 30 s, --jobs against idet under xargs -P (medians of $rounds rounds)"
batch=$work/batch-16
if [ ! -d "$batch" ]; then
    VANTREL_CLIP_SECONDS=30 "$VANTREL_ROOT/scripts/make-sample-clips.sh" "$work/sd-30s" >/dev/null
    mkdir -p "$batch.part"
    three=(progressive interlaced telecined)
    for n in $(seq 16); do
        clip=${three[$(((n - 1) % 3))]}
        ln -f "$work/sd-30s/$clip.mpg" "$batch.part/$(printf %02d "$n")-$clip.mpg"
    done
    mv "$batch.part" "$batch"
fi
video_seconds=$((16 * 30))
idet_parallel() {
    printf '%s\0' "$1"/*.mpg | xargs -0 -n 1 -P "$2" sh -c \
        'ffmpeg -nostdin -hide_banner -i "$0" -an -vf idet -f null - 2>/dev/null'
}
export -f idet_parallel
job_counts=(1 2 4 8 "$cores")
declare -A bw bc
for round in $(seq "$rounds"); do
    for jobs in "${job_counts[@]}"; do
        measure "$bin/vantrel-cli" --percent 100 --jobs "$jobs" "$batch"
        bw[$jobs]+="$wall " bc[$jobs]+="$cpu "
    done
    measure bash -c 'idet_parallel "$0" "$1"' "$batch" "$cores"
    bw[idet]+="$wall " bc[idet]+="$cpu "
    echo "round $round done; load $(cut -d' ' -f1 /proc/loadavg)"
done
# What a source costs at the least, over every --jobs (fewer decoder threads cost less cpu)
least_cpu=$(for jobs in "${job_counts[@]}"; do
    # shellcheck disable=SC2086
    median ${bc[$jobs]}
done | sort -g | head -1)
cpu_per_source=$(awk -v c="$least_cpu" 'BEGIN { printf "%.3f", c / 16 }')
allowed=$(awk -v n="$cores" -v v="$video_seconds" -v c="$cpu_per_source" \
    'BEGIN { printf "%.1f", n * (v / 16) / c }')
echo "cpu per source, the least of any --jobs: $cpu_per_source s; the machine allows $cores /" \
    "that: $allowed s of video per second"
printf '%-16s %10s %10s %22s %12s\n' run "wall s" "cpu s" "video s per second" "of allowed"
for jobs in "${job_counts[@]}" idet; do
    # shellcheck disable=SC2086
    w=$(median ${bw[$jobs]}) c=$(median ${bc[$jobs]})
    label="--jobs $jobs"
    [ "$jobs" = idet ] && label="idet, xargs -P $cores"
    throughput=$(awk -v v="$video_seconds" -v w="$w" 'BEGIN { printf "%.1f", v / w }')
    share=$(awk -v t="$throughput" -v a="$allowed" 'BEGIN { printf "%.0f %%", 100 * t / a }')
    [ "$jobs" = idet ] && share=""
    printf '%-16s %10s %10s %22s %12s\n' "$label" "$w" "$c" "$throughput" "$share"
done
# --jobs 8 runs 16 players, --jobs $cores twice as many: both fill the processors
for jobs in 8 "$cores"; do
    # shellcheck disable=SC2086
    share=$(awk -v v="$video_seconds" -v w="$(median ${bw[$jobs]})" -v a="$allowed" \
        'BEGIN { printf "%.0f", 100 * v / w / a }')
    echo "Goal, --jobs $jobs reaches 85 % of what the machine allows:" \
        "$([ "$share" -ge 85 ] && echo met || echo MISSED) ($share %)"
done
fi
if wants 4; then
# The issue's sources: 20 minutes of 480i MPEG-2 (interlaced and telecined) and 5 minutes of
# 1080i H.264 in a transport stream, where pieces are played; made once
long_sd=${BENCH_LONG_SD_SECONDS:-1200}
long_hd=${BENCH_LONG_HD_SECONDS:-300}
piece_rounds=${BENCH_PIECE_ROUNDS:-3}
VANTREL_CLIP_SECONDS=$long_sd VANTREL_CLIP_KINDS="interlaced telecined" \
    "$VANTREL_ROOT/scripts/make-sample-clips.sh" "$work/sd-${long_sd}s" >/dev/null
hd_ts=$work/hd-${long_hd}s/interlaced-1080i.ts
bench_hd_clip "$hd_ts" "$long_hd" veryfast
section "One long source in pieces: --pieces 1 / auto against idet whole and in pieces" \
    "(medians of $piece_rounds interleaved rounds; wall s, cpu s in brackets)"
declare -A piece_clip_of=([480i-mpeg2]=$work/sd-${long_sd}s/interlaced.mpg [1080i-h264]=$hd_ts
    [telecined-mpeg2]=$work/sd-${long_sd}s/telecined.mpg)
# A JSON line with its pieces object left out, and that of a run
without_pieces() { sed 's/,"pieces":{[^}]*}//'; }
answer_of() { "$bin/vantrel-cli" --jsonl --percent 100 "$@" | without_pieces; }
# idet over the file in N pieces at once, as the tool runs it: the yardstick for the pieces
idet_in_pieces() {
    local clip=$1 count=$2 length
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")
    for k in $(seq 0 $((count - 1))); do
        awk -v k="$k" -v n="$count" -v l="$length" 'BEGIN { printf "%.3f %.3f\n", k * l / n, l / n + 0.5 }'
    done | xargs -P "$count" -n 2 sh -c \
        'ffmpeg -nostdin -hide_banner -ss "$1" -t "$2" -i "$0" -an -vf idet -f null - 2>/dev/null' "$clip"
}
export -f idet_in_pieces
declare -A pw pc piece_count
for kind in "${kinds[@]}"; do
    piece_count[$kind]=$("$bin/vantrel-cli" --jsonl --percent 100 --pieces auto \
        "${piece_clip_of[$kind]}" | sed -n 's/.*"pieces":{"count":\([0-9]*\).*/\1/p')
done
for round in $(seq "$piece_rounds"); do
    for kind in "${kinds[@]}"; do
        clip=${piece_clip_of[$kind]}
        for pieces in 1 auto; do
            measure "$bin/vantrel-cli" --percent 100 --pieces "$pieces" "$clip"
            pw[$kind.$pieces]+="$wall " pc[$kind.$pieces]+="$cpu "
        done
        measure ffmpeg -nostdin -hide_banner -i "$clip" -an -vf idet -f null -
        pw[$kind.idet]+="$wall " pc[$kind.idet]+="$cpu "
        measure bash -c 'idet_in_pieces "$0" "$1"' "$clip" "${piece_count[$kind]:-1}"
        pw[$kind.idetpieces]+="$wall " pc[$kind.idetpieces]+="$cpu "
    done
    echo "round $round done; load $(cut -d' ' -f1 /proc/loadavg)"
done
printf '%-16s %16s %16s %16s %18s %10s %7s %9s %9s %s\n' source "pieces 1" auto "idet whole" \
    "idet in pieces" "auto/idet" pieces repaired "whole" answers
for kind in "${kinds[@]}"; do
    clip=${piece_clip_of[$kind]}
    for what in 1 auto idet idetpieces; do
        # shellcheck disable=SC2086
        printf -v "m_$what" '%s [%s]' "$(median ${pw[$kind.$what]})" "$(median ${pc[$kind.$what]})"
    done
    # shellcheck disable=SC2086
    auto=$(median ${pw[$kind.auto]}) idet=$(median ${pw[$kind.idet]})
    json=$("$bin/vantrel-cli" --jsonl --percent 100 --pieces auto "$clip")
    # Entries of the pieces object's lists: each starts with a quote
    entries() {
        echo $(($(printf '%s' "$json" | sed -n "s/.*\"$1\":\\[\\([^]]*\\)\\].*/\\1/p" |
            tr -cd '"' | wc -c) / 2))
    }
    repaired=$(entries repaired)
    whole=$(entries playedWholeBecause)
    same=different
    [ "$(answer_of --pieces 1 "$clip")" = "$(printf '%s\n' "$json" | without_pieces)" ] &&
        same=same
    # The m_ figures are set by printf -v above
    # shellcheck disable=SC2154
    printf '%-16s %16s %16s %16s %18s %10s %7s %9s %9s %s\n' "$kind" "$m_1" "$m_auto" "$m_idet" \
        "$m_idetpieces" "$(ratio "$auto" "$idet")" "${piece_count[$kind]:-1}" "$repaired" \
        "$whole" "$same"
    printf 'Goal, %s: the tool in pieces at most 0.35 x idet: %s (%s)\n' "$kind" \
        "$(goal "$(ratio "$auto" "$idet")" 0.35)" "$(ratio "$auto" "$idet")"
done
fi
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
