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
# each a taskset list, all for none); BENCH_KINDS (default "480i telecined 1080i"); BENCH_RUNS
# (default all seven, by the names below); BENCH_BATCH (default 1; 0 leaves out the batch runs
# of the JSON check). The JSON of every run stays in the work folder (json-300s/ for sources of
# 300 s), named by processor set, source, run and round, so that runs of other processor sets
# started beside this one, or before it, take part in the check; BENCH_ROUNDS=0 only checks
# what is there. BENCH_RUNS may also name pass1, pass2, idet-tool and probe: the new tool's
# own processes one by one, as it starts them (MPEG-2 on one decoder thread, H.264 on six).
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
# shellcheck source=hdclip.sh
source "$(dirname "$0")/hdclip.sh"

work=$VANTREL_BUILD/bench-work/cheaper-passes
rounds=${BENCH_ROUNDS:-3}
seconds=${BENCH_SECONDS:-300}
cpu_sets=${BENCH_CPUS:-all 0,1}
read -r -a kinds <<<"${BENCH_KINDS:-480i telecined 1080i}"
mkdir -p "$work"
times=$work/time.$$.out

vantrel_install_missing "${vantrel_run_packages[@]}" time jq
if [ -n "${BENCH_NEW_BIN:-}" ]; then
    new_bin=$BENCH_NEW_BIN
else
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

median() { printf '%s\n' "$@" | sort -g | awk 'NF { v[++n] = $1 } END { print (n == 0 ? "-" : n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) }'; }
# ratio A B, and goal RATIO MOST: "-" where a figure is missing (a run left out)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b }'; }
goal() { awk -v v="$1" -v most="$2" 'BEGIN { print (v == "-" ? "not run" : v <= most ? "met" : "MISSED") }'; }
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
if [[ " ${kinds[*]} " == *" 1080i "* ]]; then
    bench_hd_clip "$hd" "$seconds" veryfast
fi
declare -A clip_of=([480i]=$work/sd-${seconds}s/interlaced.mpg
    [telecined]=$work/sd-${seconds}s/telecined.mpg [1080i]=$hd)

# The runs by name; command_of SRC RUN sets command to the run's command for the source
read -r -a runs <<<"${BENCH_RUNS:-old new new-auto idet idet-1 decode decode-1}"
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
    # The new tool's own processes one by one, started as it starts them
    pass1 | pass2)
        local filters=pullup threads=1
        [ "$2" = pass2 ] && filters=pp=lb:y,pullup
        case $src in *.ts) threads=6 ;; esac
        command=(mplayer -noframedrop -lavdopts "threads=$threads" -speed 100 -v "$src"
            -nosound -vo null -ao null -nosub -vf "$filters")
        ;;
    idet-tool)
        local idet_threads=(-threads 1)
        case $src in *.ts) idet_threads=() ;; esac
        command=("${ffmpeg[@]}" "${idet_threads[@]}" -i "$src" -an -sn -vf
            "idet,metadata=mode=print:file='pipe\\:1'" -f null -)
        ;;
    probe)
        command=(ffprobe -v error -select_streams v:0 -show_entries
            "stream=codec_name,r_frame_rate:packet=pts_time,pos,flags" -of csv "$src")
        ;;
    esac
}
# The JSON of a run with what differs by mode left out: the pieces object
masked() { jq -S 'map(del(.pieces))' "$1"; }

json=$work/json-${seconds}s
mkdir -p "$json"
echo "Machine: $(nproc) processors; old build: $old_bin; new build: $new_bin"
echo "Sources: $seconds s each; medians of $rounds rounds; wall s / cpu s"
# The median wall and cpu seconds of a run, by processor set, source and run ("-": not run)
declare -A med_wall med_cpu
w() { echo "${med_wall[$1]:--}"; }
c() { echo "${med_cpu[$1]:--}"; }
[ "$rounds" -eq 0 ] && cpu_sets=
for set in $cpu_sets; do
    for kind in "${kinds[@]}"; do
        for run in "${runs[@]}"; do rm -f "$json/$set.$kind.$run".*.json; done
    done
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
        printf ' %9s %9s %9s %9s\n' "$(ratio "$(c "$set.$kind.new")" "$(c "$set.$kind.idet")")" \
            "$(ratio "$(c "$set.$kind.new-auto")" "$(c "$set.$kind.idet")")" \
            "$(ratio "$(c "$set.$kind.old")" "$(c "$set.$kind.idet")")" \
            "$(ratio "$(w "$set.$kind.new-auto")" "$(w "$set.$kind.idet")")"
    done
    echo "Load after: $(load)"
done

if [ -n "$cpu_sets" ]; then
    printf '\n== Goals ==\n'
fi
for set in $cpu_sets; do
    for kind in "${kinds[@]}"; do
        for run in new new-auto; do
            r=$(ratio "$(c "$set.$kind.$run")" "$(c "$set.$kind.idet")")
            printf 'Goal, %s on %s: %s cpu at most 1.9 x idet as users run it: %s (%s)\n' \
                "$kind" "$set" "$run" "$(goal "$r" 1.9)" "$r"
        done
    done
done
if [[ " $cpu_sets " == *" all "* ]]; then
    for kind in "${kinds[@]}"; do
        most=0.35
        [ "$kind" = 1080i ] && most=0.6
        r=$(ratio "$(w "all.$kind.new-auto")" "$(w "all.$kind.idet")")
        printf 'Goal, %s on all processors: new-auto wall at most %s x idet: %s (%s)\n' \
            "$kind" "$most" "$(goal "$r" "$most")" "$r"
    done
fi
for set in $cpu_sets; do
    [ "$set" = all ] && continue
    for kind in "${kinds[@]}"; do
        for run in new new-auto; do
            r=$(ratio "$(w "$set.$kind.$run")" "$(w "$set.$kind.old")")
            printf 'Goal, %s on %s: %s no slower than the old tool: %s (wall %s x, cpu %s x)\n' \
                "$kind" "$set" "$run" "$(goal "$r" 1)" "$r" \
                "$(ratio "$(c "$set.$kind.$run")" "$(c "$set.$kind.old")")"
        done
    done
done

# The same JSON in every mode: every run of the new tool of a source against its first, a batch
# of the sources with --jobs 8, whole and in pieces, among them
printf '\n== The same JSON in every mode ==\n'
if [ "${BENCH_BATCH:-1}" != 0 ]; then
    batch=()
    for kind in "${kinds[@]}"; do batch+=("${clip_of[$kind]}"); done
    for pieces in 1 auto; do
        "$new_bin/vantrel-cli" --json --percent 100 --jobs 8 --pieces "$pieces" "${batch[@]}" \
            >"$json/batch.json"
        i=0
        for kind in "${kinds[@]}"; do
            jq "[.[$i]]" "$json/batch.json" >"$json/batch.$kind.new-jobs8-pieces-$pieces.1.json"
            i=$((i + 1))
        done
    done
    rm "$json/batch.json"
fi
same=yes
for kind in "${kinds[@]}"; do
    first=
    for file in "$json"/*."$kind".new*.json; do
        [ -e "$file" ] || continue
        if [ -z "$first" ]; then
            first=$file
        elif ! diff -q <(masked "$first") <(masked "$file") >/dev/null; then
            echo "different: $(basename "$first") and $(basename "$file")"
            same=no
        fi
    done
done
count=$(find "$json" -name '*.new*.json' | wc -l)
echo "Goal, the same JSON in every mode ($count runs of the new tool):" \
    "$([ "$same" = yes ] && echo met || echo MISSED)"
for file in "$json"/*.old.*.json; do
    [ -e "$file" ] || continue
    kind=$(basename "$file" | cut -d. -f2)
    for other in "$json"/*."$kind".new.*.json; do
        if diff -q <(masked "$file") <(masked "$other") >/dev/null; then
            echo "The old tool's JSON, $(basename "$file"): the same as the new one's"
        else
            echo "The old tool's JSON, $(basename "$file"): not the same as the new one's"
        fi
        break
    done
done
echo "Load after: $(load)"
