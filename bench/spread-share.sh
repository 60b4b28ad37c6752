#!/usr/bin/env bash
# What a share of a long source tells when it is taken from the start and when it is spread
# across the source (--spread). Installs what is missing and builds as ./test does, makes a
# set of labelled long sources once (into $VANTREL_BUILD/spread-sources, from
# scripts/labelled-clips.sh: opening titles, a film's body, an interlaced break, credits, ...),
# then analyses each at --percent P (default 10) from its start and as --spread N ranges
# (default 10), and prints for each source and run:
#   seen      the kinds of video (timeline segments of 2 s or more) the run found, of those that
#             cover at least a twentieth of the source
#   placed    the share of those segments' frames whose kind is the source's there, by the
#             segments' frames in the source (no-motion and undetermined segments name no kind,
#             and are left out)
#   answer    the answer's family, against the whole source's (a kind that covers 90 % of it,
#             else mixed)
#   wall      the run's wall time
#   note      why the share was not spread, where it was not (the JSON's spread.notes)
# BENCH_SPREAD_SET=second takes the second set, made after the first was measured, of other
# pictures and lengths. BENCH_SPREAD_CONTAINERS="mpg mp4 mkv" analyses MP4 and Matroska copies
# of each source too (ffmpeg -c copy), whose ranges start by time.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"

vantrel_install_missing
vantrel_build
vantrel_install_missing python3 bc

percent=${BENCH_SPREAD_PERCENT:-10}
ranges=${BENCH_SPREAD_RANGES:-10}
set_name=${BENCH_SPREAD_SET:-first}
containers=${BENCH_SPREAD_CONTAINERS:-mpg} # "mpg mp4 mkv": also MP4 and Matroska copies
folder=$VANTREL_BUILD/spread-sources/$set_name
mkdir -p "$folder"
wanted_names="  "
# shellcheck source=../scripts/labelled-clips.sh
source "$VANTREL_ROOT/scripts/labelled-clips.sh"

# Minutes as frames at 29.97
m() { echo $(( $1 * 1798 )); }

make_set() {
    case $set_name in
    first)
        # A film: progressive titles, a telecined body, progressive credits
        make_clip film ntsc tt top-first p:testsrc2:"$(m 1)" tc:pan:"$(m 18)" p:gradients:"$(m 2)" &
        # A broadcast: an interlaced opening, the film, an interlaced break in the middle
        make_clip broadcast ntsc tt top-first tff:bars:"$(m 2)" tc:pan:"$(m 8)" \
            tff:noise:"$(m 2)" tc:pan:"$(m 8)":2 &
        # A documentary: progressive, then interlaced archive
        make_clip documentary ntsc tt top-first p:pan:"$(m 11)" tff:life:"$(m 10)" &
        # A concert: a progressive opening, then interlaced to the end
        make_clip concert ntsc tt top-first p:testsrc2:"$(m 2)" tff:grain:"$(m 19)" &
        # A cartoon: telecined, with a progressive stretch in its middle
        make_clip cartoon ntsc tt top-first tc:life:"$(m 9)" p:gradients:"$(m 3)" tc:life:"$(m 9)":3 &
        # Interlaced throughout: the share from the start tells as much as a spread one
        make_clip newsreel ntsc tt top-first tff:bars:"$(m 20)" &
        ;;
    second)
        make_clip feature ntsc tt top-first p:chart:"$(m 2)" tc:rgbpan:"$(m 20)" p:softgrad:"$(m 3)" &
        make_clip sports ntsc tt top-first tff:yuvpan:"$(m 6)" p:scrolltest:"$(m 4)" tff:palbars:"$(m 8)" &
        make_clip series ntsc tt top-first tff:cellauto:"$(m 3)" tc:spectrum:"$(m 15)" \
            tff:grain:"$(m 1)" &
        make_clip lecture ntsc tt top-first p:scrolltest:"$(m 17)" tff:life3:"$(m 2)" &
        make_clip anime ntsc tt top-first tc:triangle:"$(m 7)" tc:yuvpan:"$(m 7)":1 \
            tc:rgbpan:"$(m 7)":3 &
        make_clip archive ntsc tt top-first tff:rule30:"$(m 4)" p:palbars:"$(m 14)" &
        ;;
    *) echo "BENCH_SPREAD_SET is first or second" >&2; exit 2 ;;
    esac
    wait
}
make_set

printf '# %s set, --percent %s, --spread %s; %s processors, load %s\n' "$set_name" "$percent" \
    "$ranges" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-8s %-34s %7s %-26s %6s  %s\n' source run seen placed "answer (source's)" wall note
for truth in "$folder"/*.truth; do
    first=$folder/$(awk '$1 == "file" {print $2}' "$truth")
    for extension in $containers; do
        # The MPEG-PS source copied into another container, whose ranges start by time
        clip=${first%.*}.$extension
        [ -s "$clip" ] || ffmpeg -nostdin -v error -fflags +genpts -i "$first" -c copy "$clip"
        for run in start spread; do
            options=(--json --percent "$percent" --spread 1)
            [ $run = spread ] && options=(--json --percent "$percent" --spread "$ranges")
            start=$(date +%s.%N)
            "$VANTREL_BUILD/bin/vantrel-cli" "${options[@]}" "$clip" >"$clip.$run.json" 2>/dev/null
            end=$(date +%s.%N)
            python3 - "$truth" "$clip.$run.json" "$run" "$(echo "$end - $start" | bc)" <<'EOF'
import json, sys
truth_path, json_path, run, wall = sys.argv[1:]
segments = []
frames = 0
for line in open(truth_path):
    words = line.split()
    if words and words[0] == 'segment':
        segments.append((words[1], int(words[2]), int(words[3])))
    elif words and words[0] == 'frames':
        frames = int(words[1])
def kind_at(frame):
    for kind, first, end in segments:
        if first <= frame < end:
            return kind
    return None
cover = {}
for kind, first, end in segments:
    cover[kind] = cover.get(kind, 0) + end - first
kinds = sorted(k for k, n in cover.items() if n * 20 >= frames)
family = max(cover, key=cover.get)
if cover[family] * 10 < frames * 9:
    family = 'mixed'
source = json.load(open(json_path))[0]
insight = source.get('insight', {})
found = set()
right = total = 0
for s in insight.get('timeline', {}).get('segments', []):
    if s['end']['seconds'] - s['start']['seconds'] < 2.0:
        continue
    found.add(s['type'])
    if s['type'] in ('no-motion', 'undetermined'):
        continue
    for frame in range(s['firstFrame'], s['endFrame']):
        total += 1
        right += kind_at(frame) == s['type']
seen = [k for k in kinds if k in found]
answer = insight.get('answer', {}).get('family', source.get('error', '?')[:20])
name = json_path.split('/')[-1].split('.')[0]
extension = json_path.split('.')[-3]
if extension != 'mpg':
    name += '.' + extension
notes = source.get('spread', {}).get('notes', [])
print('%-12s %-8s %-34s %6.1f%% %-26s %5.1fs  %s' % (name, run,
    '%d of %d: %s' % (len(seen), len(kinds), ','.join(seen) or '-'),
    100.0 * right / max(1, total), '%s (%s)' % (answer, family), float(wall),
    notes[0] if notes else ''))
EOF
        done
    done
done
