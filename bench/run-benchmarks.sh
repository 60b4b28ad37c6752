#!/usr/bin/env bash
# Installs what is missing, builds, then measures and prints every figure:
#   1. capture, evaluation and report of a two-hour source (Google Benchmark)
#   2. peak memory of vantrel-cli analysing a two-hour source (both passes)
#   3. peak memory of vantrel-cli over a batch of 20,000 queued sources
#   4. the window's longest event-loop stall during a two-hour source
#   5. end to end on 60-second clips: vantrel-cli against two bare MPlayer passes and FFmpeg's idet
#   6. a batch of eight clips: --jobs 1 against --jobs $(nproc), and idet one clip after another
# Builds in $VANTREL_BUILD (default build/); BENCH_ROUNDS (default 5) sets how often the timed
# commands of 5 and 6 run. Extra arguments go to the Google benchmarks (which run 5 times and
# show their median unless told otherwise).
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"

# perf shows the tool's own share of the cpu time
vantrel_packages+=(linux-perf)
vantrel_install_missing
vantrel_build

bin=$VANTREL_BUILD/bin
work=$VANTREL_BUILD/bench-work
rounds=${BENCH_ROUNDS:-5}
cores=$(nproc)
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen

section() { printf '\n== %s ==\n' "$*"; }

# measure CMD...: runs the command with its output thrown away; sets wall and cpu (seconds, the
# command and all its children)
measure() {
    local times=$work/time.out
    if ! /usr/bin/time -o "$times" -f '%e %U %S' "$@" >/dev/null 2>&1; then
        echo "failed: $*" >&2
        return 1
    fi
    read -r wall user system <"$times"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
percent_over() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f %%", (b > 0 ? (a / b - 1) * 100 : 0) }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "Machine: $cores cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"

section "Capture, evaluation and report of a two-hour source (216,000 frames)"
"$bin/bench_analysis" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
echo
"$bin/vantrel-recorded-read" 5

section "Peak memory of one two-hour source, both passes (vantrel-cli --percent 100)"
"$bin/vantrel-pass-log" 1 "$work/pass1.log"
"$bin/vantrel-pass-log" 2 "$work/pass2.log"
player=$work/standin-player
mkdir -p "$player" "$work/feature"
ln -sf "$VANTREL_BUILD/standin/standin-player" "$player/mplayer2"
source_file=$work/feature/feature.mpg
echo x >"$source_file"
echo "file $work/pass1.log" >"$source_file.pass1"
echo "file $work/pass2.log" >"$source_file.pass2"
PATH="$player:$PATH" /usr/bin/time -v "$bin/vantrel-cli" --percent 100 "$source_file" \
    >"$work/memory.out" 2>"$work/memory.time"
cat "$work/memory.out"
peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/memory.time")
elapsed=$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$work/memory.time")
printf 'pass logs: %s MB and %s MB; peak resident set: %.1f MB; wall time %s\n' \
    "$(( $(stat -c %s "$work/pass1.log") / 1000000 ))" "$(( $(stat -c %s "$work/pass2.log") / 1000000 ))" \
    "$(awk -v k="$peak_kb" 'BEGIN { print k * 1024 / 1e6 }')" "$elapsed"
awk -v k="$peak_kb" 'BEGIN { printf "Goal, under 200 MB: %s\n", (k * 1024 < 200e6 ? "met" : "MISSED") }'

section "Peak memory of a batch of 20,000 queued sources (vantrel-cli --jobs $cores)"
# Every source plays a recorded second of a pass on the stand-in player; what is measured is
# what the tool holds while thousands of sources wait or are done
queue=$work/queue-20000
if [ ! -d "$queue" ]; then
    mkdir -p "$queue.part"
    (cd "$queue.part" && seq -f 'clip-%05g.mpg' 20000 | xargs touch)
    mv "$queue.part" "$queue"
fi
echo "file $VANTREL_ROOT/tests/data/mplayer-telecined-pass1.txt" >"$work/queue.script"
for share in 100 10; do
    VANTREL_STANDIN_SCRIPT="$work/queue.script" PATH="$player:$PATH" /usr/bin/time -v \
        "$bin/vantrel-cli" --jobs "$cores" --percent "$share" --jsonl "$queue" \
        >"$work/queue.out" 2>"$work/queue.time"
    peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/queue.time")
    printf -- '--percent %s: %s results, peak resident set %.1f MB, wall time %s\n' "$share" \
        "$(wc -l <"$work/queue.out")" "$(awk -v k="$peak_kb" 'BEGIN { print k * 1024 / 1e6 }')" \
        "$(awk '/Elapsed \(wall clock\)/ { print $NF }' "$work/queue.time")"
    awk -v k="$peak_kb" 'BEGIN { printf "Goal, under 100 MB: %s\n", (k * 1024 < 100e6 ? "met" : "MISSED") }'
done

section "The window's event loop during a two-hour source (offscreen)"
"$bin/vantrel-responsiveness" 50 2>/dev/null || echo "The responsiveness run went wrong"

section "End to end: 60-second clips, vantrel-cli against the bare player passes and idet"
clips=$(VANTREL_CLIP_SECONDS=60 "$VANTREL_ROOT/scripts/make-sample-clips.sh" "$work/clips-60s")
# The passes one after the other, with the decoder threads the tool's log shows (the processor
# count); the tool now plays them at once with fewer (bench/time-to-verdict.sh times that)
threads=$("$bin/vantrel-cli" --log --percent 100 "$clips/progressive.mpg" |
    sed -n 's/.*-lavdopts threads=\([0-9]*\).*/\1/p' | head -1)
mplayer_passes() {
    local common=(-noframedrop -lavdopts "threads=$threads" -speed 100 -v "$1" -nosound -vo null
                  -ao null -nosub)
    mplayer "${common[@]}" -vf pullup </dev/null && mplayer "${common[@]}" -vf pp=lb,pullup </dev/null
}
# The same with the player's output read through a pipe, as the tool reads it, by cat
mplayer_passes_piped() {
    mplayer_passes "$1" | cat
}
export -f mplayer_passes mplayer_passes_piped
export threads

tool_wall=0 tool_cpu=0 bare_wall=0 bare_cpu=0 pipe_wall=0 pipe_cpu=0 idet_wall=0 idet_cpu=0
wall_ratios=() cpu_ratios=()
printf '%-6s %-12s %18s %18s %18s %18s\n' round clip "vantrel-cli s" "mplayer x2 s" \
    "mplayer x2 | cat s" "idet s"
printf '%-6s %-12s %18s %18s %18s %18s\n' "" "" "(wall / cpu)" "(wall / cpu)" "(wall / cpu)" \
    "(wall / cpu)"
for round in $(seq "$rounds"); do
    for clip in progressive interlaced telecined; do
        path=$clips/$clip.mpg
        measure "$bin/vantrel-cli" --percent 100 "$path"
        tw=$wall tc=$cpu
        measure bash -c 'mplayer_passes "$0" >/dev/null' "$path"
        bw=$wall bc=$cpu
        measure bash -c 'mplayer_passes_piped "$0"' "$path"
        pw=$wall pc=$cpu
        measure ffmpeg -nostdin -hide_banner -i "$path" -vf idet -f null -
        iw=$wall ic=$cpu
        printf '%-6s %-12s %8s / %-7s %8s / %-7s %8s / %-7s %8s / %-7s\n' "$round" "$clip" \
            "$tw" "$tc" "$bw" "$bc" "$pw" "$pc" "$iw" "$ic"
        wall_ratios+=("$(ratio "$tw" "$bw")") cpu_ratios+=("$(ratio "$tc" "$bc")")
        tool_wall=$(sum "$tool_wall" "$tw") tool_cpu=$(sum "$tool_cpu" "$tc")
        bare_wall=$(sum "$bare_wall" "$bw") bare_cpu=$(sum "$bare_cpu" "$bc")
        pipe_wall=$(sum "$pipe_wall" "$pw") pipe_cpu=$(sum "$pipe_cpu" "$pc")
        idet_wall=$(sum "$idet_wall" "$iw") idet_cpu=$(sum "$idet_cpu" "$ic")
    done
done
printf 'Totals (wall / cpu): vantrel-cli %s / %s s; bare passes %s / %s s; piped %s / %s s; idet %s / %s s\n' \
    "$tool_wall" "$tool_cpu" "$bare_wall" "$bare_cpu" "$pipe_wall" "$pipe_cpu" "$idet_wall" "$idet_cpu"
printf 'vantrel-cli against the bare passes: wall %s (%s), cpu %s (%s)\n' \
    "$(ratio "$tool_wall" "$bare_wall")" "$(percent_over "$tool_wall" "$bare_wall")" \
    "$(ratio "$tool_cpu" "$bare_cpu")" "$(percent_over "$tool_cpu" "$bare_cpu")"
printf 'The same, median of the %s side-by-side runs: wall %s, cpu %s\n' "${#wall_ratios[@]}" \
    "$(median "${wall_ratios[@]}")" "$(median "${cpu_ratios[@]}")"
printf 'Bare passes read through a pipe against the bare passes: wall %s, cpu %s\n' \
    "$(percent_over "$pipe_wall" "$bare_wall")" "$(percent_over "$pipe_cpu" "$bare_cpu")"
printf 'vantrel-cli against the piped passes: wall %s, cpu %s\n' \
    "$(percent_over "$tool_wall" "$pipe_wall")" "$(percent_over "$tool_cpu" "$pipe_cpu")"
printf 'vantrel-cli against idet: wall %s, cpu %s\n' "$(ratio "$tool_wall" "$idet_wall")" \
    "$(ratio "$tool_cpu" "$idet_cpu")"
# The tool's own share: its process alone, without the players it waits for
if own=$(perf stat -i -x, -e task-clock "$bin/vantrel-cli" --percent 100 "$clips/telecined.mpg" \
        2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%.0f", $1 }') && [ -n "$own" ]; then
    echo "vantrel-cli's own cpu time for the 60-second telecined clip (both passes): $own ms"
fi
awk -v t="$tool_wall" -v b="$bare_wall" \
    'BEGIN { printf "Goal, the tool adds under 3 %% to the bare passes (wall): %s\n", (t < b * 1.03 ? "met" : "MISSED") }'

section "Batch: eight clips, --jobs 1 against --jobs $cores, and idet one clip after another"
batch=$work/batch
if [ ! -d "$batch" ]; then
    # Eight clips of three kinds and three lengths
    for seconds in 20 25 30; do
        VANTREL_CLIP_SECONDS=$seconds "$VANTREL_ROOT/scripts/make-sample-clips.sh" \
            "$work/clips-${seconds}s" >/dev/null
    done
    mkdir -p "$batch.part"
    n=0
    for seconds in 20 25 30; do
        for clip in progressive interlaced telecined; do
            n=$((n + 1))
            [ $n -le 8 ] && ln -f "$work/clips-${seconds}s/$clip.mpg" "$batch.part/$n-$clip-${seconds}s.mpg"
        done
    done
    mv "$batch.part" "$batch"
fi
idet_all() {
    for clip in "$1"/*.mpg; do
        ffmpeg -nostdin -hide_banner -i "$clip" -vf idet -f null - || return 1
    done
}
export -f idet_all
one_wall=0 one_cpu=0 all_wall=0 all_cpu=0 seq_wall=0 seq_cpu=0
printf '%-6s %18s %18s %18s\n' round "--jobs 1 s" "--jobs $cores s" "idet s"
for round in $(seq "$rounds"); do
    measure "$bin/vantrel-cli" --percent 100 --jobs 1 "$batch"
    ow=$wall oc=$cpu
    measure "$bin/vantrel-cli" --percent 100 --jobs "$cores" "$batch"
    aw=$wall ac=$cpu
    measure bash -c 'idet_all "$0"' "$batch"
    sw=$wall sc=$cpu
    printf '%-6s %8s / %-7s %8s / %-7s %8s / %-7s\n' "$round" "$ow" "$oc" "$aw" "$ac" "$sw" "$sc"
    one_wall=$(sum "$one_wall" "$ow") one_cpu=$(sum "$one_cpu" "$oc")
    all_wall=$(sum "$all_wall" "$aw") all_cpu=$(sum "$all_cpu" "$ac")
    seq_wall=$(sum "$seq_wall" "$sw") seq_cpu=$(sum "$seq_cpu" "$sc")
done
printf 'Speed-up of --jobs %s over --jobs 1 (wall): %s\n' "$cores" "$(ratio "$one_wall" "$all_wall")"
printf 'Against idet one after another (wall): --jobs 1 %s, --jobs %s %s\n' \
    "$(ratio "$one_wall" "$seq_wall")" "$cores" "$(ratio "$all_wall" "$seq_wall")"
printf 'Against idet (cpu): --jobs 1 %s, --jobs %s %s\n' "$(ratio "$one_cpu" "$seq_cpu")" "$cores" \
    "$(ratio "$all_cpu" "$seq_cpu")"
