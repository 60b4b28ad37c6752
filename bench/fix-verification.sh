#!/usr/bin/env bash
# The progressive copies of vantrel-cli --fix, measured. Installs what is missing and builds as
# ./test does, makes the clips once (scripts/make-labelled-clips.sh into
# $VANTREL_BUILD/insight-clips; --heldout: scripts/make-heldout-clips.sh into
# $VANTREL_BUILD/heldout-clips; --containers: scripts/make-container-clips.sh into
# $VANTREL_BUILD/container-clips), fixes every clip into a fresh folder (--percent 100, so that
# the answer the copy rests on is the whole clip's), and prints a row per clip, then per kind:
#   kind      the clip's kind, from its name (its container, for the container matrix)
#   fixed     copies written, of the clips; skipped and refused ones are counted apart
#   verified  copies verified, of those written
#   idet      idet's share of the copies' frames that it calls interlaced: the median, the most
#   rate      copies whose rate is the one expected, of those written
#   frames    copies whose frame count is the one expected, of those written
# Then the cost, on BENCH_FIX_TIMED clips (default 4) of those written: the encode's wall time
# against the plain FFmpeg command with the same chain and encoder, run right after it, and the
# copy's analysis against one pullup pass of the copy.
# BENCH_FIX_CODEC (default x264) and BENCH_FIX_JOBS (default 4) are passed on.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"

vantrel_install_missing
vantrel_build
vantrel_install_missing python3

set_name=labelled
clips=$VANTREL_BUILD/insight-clips
make_clips=("$VANTREL_ROOT/scripts/make-labelled-clips.sh")
case ${1:-} in
--heldout)
    set_name=heldout
    clips=$VANTREL_BUILD/heldout-clips
    make_clips=("$VANTREL_ROOT/scripts/make-heldout-clips.sh")
    ;;
--containers)
    set_name=containers
    clips=$VANTREL_BUILD/container-clips
    make_clips=(env "VANTREL_SOFTPULLDOWN=$VANTREL_BUILD/bin/softpulldown"
        "$VANTREL_ROOT/scripts/make-container-clips.sh")
    ;;
esac
"${make_clips[@]}" "$clips" >/dev/null
codec=${BENCH_FIX_CODEC:-x264}
jobs=${BENCH_FIX_JOBS:-4}
timed=${BENCH_FIX_TIMED:-4}

copies=$VANTREL_BUILD/fix-copies/$set_name
rm -rf "$copies"
mkdir -p "$copies"
# The labelled clips by their truth files (the accuracy bench keeps its analyses beside them);
# the container matrix has none, and every file there is a clip
if [ "$set_name" = containers ]; then
    mapfile -t sources < <(find "$clips" -maxdepth 1 -type f ! -name '*.truth' ! -name '*.srt' \
        ! -name '.*' | sort)
else
    mapfile -t sources < <(for truth in "$clips"/*.truth; do
        awk -v folder="$clips" '$1 == "file" { print folder "/" $2 }' "$truth"
    done | sort)
fi
status=0
if [ "$set_name" = containers ]; then
    # One stream goes into many containers under one name: a run and a folder per container,
    # so that no copy's name is another's
    : >"$copies/results.jsonl"
    mapfile -t endings < <(printf '%s\n' "${sources[@]##*.}" | sort -u)
    for ending in "${endings[@]}"; do
        mkdir -p "$copies/$ending"
        "$VANTREL_BUILD/bin/vantrel-cli" --jsonl --percent 100 --jobs "$jobs" \
            --fix "$copies/$ending" --fix-codec "$codec" "$clips"/*."$ending" \
            >>"$copies/results.jsonl" 2>>"$copies/errors.txt" || status=$?
    done
else
    "$VANTREL_BUILD/bin/vantrel-cli" --jsonl --percent 100 --jobs "$jobs" --fix "$copies" \
        --fix-codec "$codec" "${sources[@]}" >"$copies/results.jsonl" 2>"$copies/errors.txt" ||
        status=$?
fi
echo "vantrel-cli --fix over ${#sources[@]} clips of $set_name ($codec): exit status $status" \
    "(the last run's, for the containers)"

python3 - "$copies/results.jsonl" "$set_name" <<'EOF'
import json, os, re, statistics, sys
from collections import defaultdict

results, set_name = sys.argv[1], sys.argv[2]

def kind_of(path):
    name = os.path.basename(path)
    if set_name == "containers":
        return name.rsplit(".", 1)[-1] + " " + name.split(".")[0]
    name = re.sub(r"^h-", "", name.rsplit(".", 1)[0])
    for prefix in ("telecine-2332", "telecine-2224", "telecine-50i", "telecine-edits",
                   "telecine-dense-edits", "telecine-bff", "telecine", "interlaced-tff",
                   "interlaced-bff", "interlaced", "mixed", "progressive", "lie", "still",
                   "blended", "fine-detail", "too-short", "short", "repeated"):
        if name.startswith(prefix):
            return prefix
    return name.split("-")[0]

kinds = defaultdict(list)
print(f"{'clip':44} {'answer':36} fix")
for line in open(results):
    source = json.loads(line)
    fix = source.get("fix", {})
    answer = source.get("answer")
    answer = answer.get("text") if isinstance(answer, dict) else answer
    kinds[kind_of(source["path"])].append(fix)
    if "skipped" in fix or "refused" in fix:
        said = "skipped: " + fix["skipped"] if "skipped" in fix else "refused: " + fix["refused"]
    elif not fix:
        said = "no verdict: " + str(source.get("error", ""))
    else:
        failed = [c["name"] for c in fix.get("checks", []) if not c["passed"]]
        said = "verified" if fix.get("verified") else "NOT verified: " + ", ".join(failed) \
            + (" " + fix["error"] if "error" in fix else "")
    print(f"{os.path.basename(source['path'])[:44]:44} {str(answer)[:36]:36} {said}")

def check(fix, name):
    return next((c for c in fix.get("checks", []) if c["name"] == name), None)

print()
print(f"{'kind':22} {'fixed':>7} {'skipped':>7} {'refused':>7} {'verified':>9} "
      f"{'idet med':>8} {'idet max':>8} {'rate':>6} {'frames':>6}")
total = defaultdict(int)
for kind in sorted(kinds):
    fixes = kinds[kind]
    written = [f for f in fixes if "output" in f and "error" not in f]
    shares = [check(f, "idet").get("interlacedShare", 0) * 100 for f in written if check(f, "idet")]
    row = {
        "fixed": len(written),
        "skipped": sum("skipped" in f for f in fixes),
        "refused": sum("refused" in f for f in fixes),
        "verified": sum(bool(f.get("verified")) for f in written),
        "rate": sum(bool(check(f, "rate") and check(f, "rate")["passed"]) for f in written),
        "frames": sum(bool(check(f, "frames") and check(f, "frames")["passed"]) for f in written),
    }
    for key, value in row.items():
        total[key] += value
    med = f"{statistics.median(shares):.1f} %" if shares else "-"
    top = f"{max(shares):.1f} %" if shares else "-"
    print(f"{kind:22} {row['fixed']:>3}/{len(fixes):<3} {row['skipped']:>7} {row['refused']:>7} "
          f"{row['verified']:>5}/{row['fixed']:<3} {med:>8} {top:>8} "
          f"{row['rate']:>2}/{row['fixed']:<3} {row['frames']:>2}/{row['fixed']:<3}")
print(f"{'all':22} {total['fixed']:>7} {total['skipped']:>7} {total['refused']:>7} "
      f"{total['verified']:>5}/{total['fixed']:<3} {'':>8} {'':>8} "
      f"{total['rate']:>2}/{total['fixed']:<3} {total['frames']:>2}/{total['fixed']:<3}")
EOF

# The cost, a clip at a time on an otherwise idle run: the fix's encode (its "seconds") against
# the same command without vantrel-cli, and its analysis of the copy against one pass
echo
echo "clip                                      encode s  plain s  ratio  check s  pass s  ratio"
python3 - "$copies/results.jsonl" "$timed" <<'EOF' >"$copies/timed.txt"
import json, sys
written = [json.loads(l) for l in open(sys.argv[1])]
written = [s for s in written if s.get("fix", {}).get("output") and "error" not in s["fix"]]
for source in written[: int(sys.argv[2])]:
    print(source["path"])
EOF
while IFS= read -r clip; do
    one=$copies/timed
    rm -rf "$one"
    mkdir -p "$one"
    "$VANTREL_BUILD/bin/vantrel-cli" --jsonl --percent 100 --fix "$one" --fix-codec "$codec" \
        "$clip" >"$one/result.json" 2>/dev/null || true
    read -r seconds check filter output < <(python3 -c '
import json, sys
fix = json.load(open(sys.argv[1]))["fix"]
print(fix["seconds"], fix["verifySeconds"], fix["filter"], fix["output"])' "$one/result.json")
    case $codec in
    x264) encoder=(-c:v libx264 -crf 16 -preset medium) ;;
    ffv1) encoder=(-c:v ffv1 -level 3 -g 1 -slicecrc 1) ;;
    x265) encoder=(-c:v libx265 -crf 18 -preset medium -x265-params log-level=error) ;;
    esac
    start=$(date +%s.%N)
    ffmpeg -nostdin -v error -y -i "$clip" -map 0:v:0 -map '0:a?' -map '0:s?' -vf "$filter" \
        "${encoder[@]}" -c:a copy -c:s copy "$one/plain.mkv"
    plain=$(echo "$(date +%s.%N) - $start" | awk '{print $1 - $3}')
    start=$(date +%s.%N)
    mplayer -noframedrop -speed 100 -demuxer lavf -v "$output" -nosound -vo null -ao null -nosub \
        -nocorrect-pts -vf pullup </dev/null >/dev/null 2>&1 || true
    pass=$(echo "$(date +%s.%N) - $start" | awk '{print $1 - $3}')
    awk -v c="$(basename "$clip")" -v s="$seconds" -v p="$plain" -v k="$check" -v q="$pass" \
        'BEGIN { printf "%-40s %9.2f %8.2f %6.2f %8.2f %7.2f %6.2f\n", c, s, p, s / p, k, q, k / q }'
done <"$copies/timed.txt"
