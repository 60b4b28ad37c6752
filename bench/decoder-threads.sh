#!/usr/bin/env bash
# Measures the time of MPlayer's passes against the decoder threads it is given
# (-lavdopts threads=N), on its own and with both passes of a source at the same time, for the
# sources named: prints one line per source, thread count and run, medians of the rounds.
# usage: decoder-threads.sh SOURCE... (BENCH_ROUNDS, default 3; BENCH_THREADS, default
# "1 2 4 8 $(nproc)")
set -euo pipefail
rounds=${BENCH_ROUNDS:-3}
thread_counts=${BENCH_THREADS:-"1 2 4 8 $(nproc)"}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# pass SOURCE 1|2 THREADS: one bare pass, as the tool starts it
pass() {
    local container=()
    case $1 in
    *.mkv) container=(-demuxer mkv -nocorrect-pts) ;;
    *.ts | *.m2ts) container=(-demuxer 35) ;;
    esac
    local filter=pullup
    [ "$2" = 2 ] && filter=pp=lb,pullup
    mplayer -noframedrop -lavdopts "threads=$3" -speed 100 -v "$1" "${container[@]}" -nosound \
        -vo null -ao null -nosub -vf "$filter" </dev/null >/dev/null 2>&1
}
export -f pass

# measure CMD...: sets wall and cpu in seconds
measure() {
    /usr/bin/time -o "$times" -f '%e %U %S' "$@" >/dev/null 2>&1
    read -r wall user system <"$times"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

printf '%-28s %7s %-22s %10s %10s\n' source threads run "wall s" "cpu s"
for source in "$@"; do
    for threads in $thread_counts; do
        one_w=() one_c=() two_w=() two_c=() both_w=() both_c=()
        # Interleaved: every round runs each kind once
        for _ in $(seq "$rounds"); do
            measure bash -c 'pass "$0" 1 "$1"' "$source" "$threads"
            one_w+=("$wall") one_c+=("$cpu")
            measure bash -c 'pass "$0" 2 "$1"' "$source" "$threads"
            two_w+=("$wall") two_c+=("$cpu")
            measure bash -c 'pass "$0" 1 "$1" & pass "$0" 2 "$1"; wait' "$source" "$threads"
            both_w+=("$wall") both_c+=("$cpu")
        done
        name=$(basename "$source")
        printf '%-28s %7s %-22s %10s %10s\n' "$name" "$threads" "pass 1 alone" \
            "$(median "${one_w[@]}")" "$(median "${one_c[@]}")"
        printf '%-28s %7s %-22s %10s %10s\n' "$name" "$threads" "pass 2 alone" \
            "$(median "${two_w[@]}")" "$(median "${two_c[@]}")"
        printf '%-28s %7s %-22s %10s %10s\n' "$name" "$threads" "both passes at once" \
            "$(median "${both_w[@]}")" "$(median "${both_c[@]}")"
    done
done
