#!/usr/bin/env bash
# Cheaper passes: CPU and wall time per source of the tool as it ran before its decoder threads
# were set by codec (the old build) and as it runs now, against FFmpeg's idet as users run it,
# idet on one thread, and a plain decode on automatic threads and on one (the floor), on all
# processors and under taskset. Per source: 480i MPEG-2 woven from 59.94 pictures per second,
# telecined 480 MPEG-2, 1080i H.264 in a transport stream, BENCH_SECONDS long (default 300).
#   the old tool    vantrel-cli --percent 100 of the old build (BENCH_OLD_BIN)
#   new             vantrel-cli --percent 100 of this tree, whole and with --pieces auto
#   idet            ffmpeg -i SRC -an -vf idet -f null -, and with -threads 1 before -i
#   decode          ffmpeg -i SRC -an -f null -, and with -threads 1 before -i
# Then checks that the new tool's --json is the same, its pieces object left out, between
# --pieces 1 and auto, --jobs 1 and 8 (the three sources in one batch), and on every processor
# set. Prints the load average beside each table: other work on the machine shows in every wall
# time; processor seconds hold better under load.
# Environment: BENCH_OLD_BIN, the bin folder of the old build (default: commit BENCH_OLD_COMMIT,
# 0865b96, checked out and built under the work folder); BENCH_NEW_BIN (default: this tree,
# built in $VANTREL_BUILD); BENCH_ROUNDS (default 3, medians); BENCH_CPUS (default "all 0,1":
# each a taskset list, all for none); BENCH_KINDS (default "480i telecined 1080i").
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"

work=$VANTREL_BUILD/bench-work/cheaper-passes
rounds=${BENCH_ROUNDS:-3}
seconds=${BENCH_SECONDS:-300}
cpu_sets=${BENCH_CPUS:-all 0,1}
read -r -a kinds <<<"${BENCH_KINDS:-480i telecined 1080i}"
mkdir -p "$work"
times=$work/time.out

if [ -n "${BENCH_NEW_BIN:-}" ]; then
    new_bin=$BENCH_NEW_BIN
else
    vantrel_install_missing "${vantrel_run_packages[@]}" time jq
    vantrel_build_programs
    new_bin=$VANTREL_BUILD/bin
fi
if [ -n "${BENCH_OLD_BIN:-}" ]; then
    old_bin=$BENCH_OLD_BIN
else
    old_tree=$work/old-tree
    if [ ! -d "$old_tree" ]; then
        git -C "$VANTREL_ROOT" worktree add --detach "$old_tree" "${BENCH_OLD_COMMIT:-0865b96}" >&2
    fi
    VANTREL_ROOT=$old_tree VANTREL_BUILD=$old_tree/build vantrel_build_programs
    old_bin=$old_tree/build/bin
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
goal() { awk -v v="$1" -v most="$2" 'BEGIN { print (v <= most ? "met" : "MISSED") }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# measure OUT CMD...: runs the command with its standard output into OUT; sets wall and cpu
# (seconds, the command and all its children)
measure() {
    local out=$1
    shift
    if ! /usr/bin/time -o "$times" -f '%e %U %S' "$@" >"$out" 2>/dev/null; then
        echo "failed: $*" >&2
        return 1
    fi
    read -r wall user system <"$times"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

# The sources, made once
VANTREL_CLIP_SECONDS=$seconds VANTREL_CLIP_KINDS="interlaced telecined" \
    "$VANTREL_ROOT/scripts/make-sample-clips.sh" "$work/sd-${seconds}s" >/dev/null
hd=$work/hd-${seconds}s/interlaced-1080i.ts
if [ ! -s "$hd" ]; then
    mkdir -p "$(dirname "$hd")"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=60000/1001" \
        -t "$seconds" -vf "tinterlace=interleave_top,setfield=tff" -c:v libx264 -preset veryfast \
        -b:v 15M -maxrate 20M -bufsize 10M -flags +ilme+ildct -x264-params tff=1 \
        -pix_fmt yuv420p -f mpegts "$hd.part"
    mv "$hd.part" "$hd"
fi
declare -A clip_of=([480i]=$work/sd-${seconds}s/interlaced.mpg
    [telecined]=$work/sd-${seconds}s/telecined.mpg [1080i]=$hd)

# The runs by name; command_of SRC RUN sets command to the run's command for the source
runs=(old new new-auto idet idet-1 decode decode-1)
command_of() {
    local src=$1 ffmpeg=(ffmpeg -nostdin -hide_banner)
    case $2 in
    old) command=("$old_bin/vantrel-cli" --json --percent 100 "$src") ;;
    new) command=("$new_bin/vantrel-cli" --json --percent 100 "$src") ;;
    new-auto) command=("$new_bin/vantrel-cli" --json --percent 100 --pieces auto "$src") ;;
    idet) command=("${ffmpeg[@]}" -i "$src" -an -vf idet -f null -) ;;
    idet-1) command=("${ffmpeg[@]}" -threads 1 -i "$src" -an -vf idet -f null -) ;;
    decode) command=("${ffmpeg[@]}" -i "$src" -an -f null -) ;;
    decode-1) command=("${ffmpeg[@]}" -threads 1 -i "$src" -an -f null -) ;;
    esac
}
# The JSON of a run with what differs by mode left out: the pieces object
masked() { jq -S 'map(del(.pieces))' "$1"; }

json=$work/json
mkdir -p "$json"
rm -f "$json"/*.json
echo "Machine: $(nproc) processors; old build: $old_bin; new build: $new_bin"
echo "Sources: $seconds s each; medians of $rounds rounds; wall s / cpu s"
declare -A med_wall med_cpu
for set in $cpu_sets; do
    prefix=()
    [ "$set" != all ] && prefix=(taskset -c "$set")
    printf '\n== Processors: %s; load before: %s ==\n' "$set" "$(load)"
    declare -A walls=() cpus=()
    for round in $(seq "$rounds"); do
        for kind in "${kinds[@]}"; do
            for run in "${runs[@]}"; do
                command_of "${clip_of[$kind]}" "$run"
                out=/dev/null
                [[ $run == old || $run == new* ]] && out=$json/$set.$kind.$run.$round.json
                measure "$out" "${prefix[@]}" "${command[@]}"
                walls[$kind.$run]+="$wall " cpus[$kind.$run]+="$cpu "
            done
        done
        echo "round $round done; load $(load)"
    done
    printf '%-10s' source
    printf ' %15s' "${runs[@]}"
    printf ' %9s %9s %9s %9s\n' "new/idet" "auto/idet" "old/idet" "auto/idet"
    printf '%-10s' ""
    printf ' %15s' "${runs[@]/*/wall / cpu}"
    printf ' %9s %9s %9s %9s\n' cpu cpu cpu wall
    for kind in "${kinds[@]}"; do
        printf '%-10s' "$kind"
        for run in "${runs[@]}"; do
            # shellcheck disable=SC2086
            med_wall[$set.$kind.$run]=$(median ${walls[$kind.$run]})
            # shellcheck disable=SC2086
            med_cpu[$set.$kind.$run]=$(median ${cpus[$kind.$run]})
            printf ' %6s / %-6s' "${med_wall[$set.$kind.$run]}" "${med_cpu[$set.$kind.$run]}"
        done
        key=$set.$kind
        printf ' %9s %9s %9s %9s\n' \
            "$(ratio "${med_cpu[$key.new]}" "${med_cpu[$key.idet]}")" \
            "$(ratio "${med_cpu[$key.new-auto]}" "${med_cpu[$key.idet]}")" \
            "$(ratio "${med_cpu[$key.old]}" "${med_cpu[$key.idet]}")" \
            "$(ratio "${med_wall[$key.new-auto]}" "${med_wall[$key.idet]}")"
    done
    echo "Load after: $(load)"
done

printf '\n== Goals ==\n'
for set in $cpu_sets; do
    for kind in "${kinds[@]}"; do
        key=$set.$kind
        for run in new new-auto; do
            r=$(ratio "${med_cpu[$key.$run]}" "${med_cpu[$key.idet]}")
            printf 'Goal, %s on %s: %s cpu at most 1.9 x idet as users run it: %s (%s)\n' \
                "$kind" "$set" "$run" "$(goal "$r" 1.9)" "$r"
        done
    done
done
if [[ " $cpu_sets " == *" all "* ]]; then
    for kind in "${kinds[@]}"; do
        most=0.35
        [ "$kind" = 1080i ] && most=0.6
        r=$(ratio "${med_wall[all.$kind.new-auto]}" "${med_wall[all.$kind.idet]}")
        printf 'Goal, %s on all processors: new-auto wall at most %s x idet: %s (%s)\n' \
            "$kind" "$most" "$(goal "$r" "$most")" "$r"
    done
fi
for set in $cpu_sets; do
    [ "$set" = all ] && continue
    for kind in "${kinds[@]}"; do
        for run in new new-auto; do
            r=$(ratio "${med_wall[$set.$kind.$run]}" "${med_wall[$set.$kind.old]}")
            c=$(ratio "${med_cpu[$set.$kind.$run]}" "${med_cpu[$set.$kind.old]}")
            printf 'Goal, %s on %s: %s no slower than the old tool: %s (wall %s x, cpu %s x)\n' \
                "$kind" "$set" "$run" "$(goal "$r" 1)" "$r" "$c"
        done
    done
done

# The same JSON in every mode: each run of the new tool against the first, and a batch of the
# three sources with --jobs 1 and 8 against the runs one by one
printf '\n== The same JSON in every mode ==\n'
batch=()
for kind in "${kinds[@]}"; do batch+=("${clip_of[$kind]}"); done
for jobs in 1 8; do
    for pieces in 1 auto; do
        "$new_bin/vantrel-cli" --json --percent 100 --jobs "$jobs" --pieces "$pieces" \
            "${batch[@]}" >"$json/batch.jobs$jobs.pieces$pieces.json"
    done
done
same=yes
for kind in "${kinds[@]}"; do
    first=
    for file in "$json"/*."$kind".new*.json; do
        if [ -z "$first" ]; then
            first=$file
        elif ! diff -q <(masked "$first") <(masked "$file") >/dev/null; then
            echo "different: $(basename "$first") and $(basename "$file")"
            same=no
        fi
    done
    for file in "$json"/batch.*.json; do
        i=0
        for k in "${kinds[@]}"; do
            [ "$k" = "$kind" ] && break
            i=$((i + 1))
        done
        if ! diff -q <(masked "$first") <(jq "[.[$i]]" "$file" | masked /dev/stdin) >/dev/null
        then
            echo "different: $(basename "$first") and source $((i + 1)) of $(basename "$file")"
            same=no
        fi
    done
done
count=$(find "$json" -name '*.new*.json' -o -name 'batch.*.json' | wc -l)
echo "Goal, the same JSON in every mode ($count runs of the new tool):" \
    "$([ "$same" = yes ] && echo met || echo MISSED)"
old_same=yes
for kind in "${kinds[@]}"; do
    diff -q <(masked "$json/all.$kind.new.1.json") <(masked "$json/all.$kind.old.1.json") \
        >/dev/null 2>&1 || old_same=no
done
echo "The old tool's JSON the same as the new one's: $old_same"
echo "Load after: $(load)"
