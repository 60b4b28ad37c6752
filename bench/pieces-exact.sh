#!/usr/bin/env bash
# Whether passes played in pieces give the whole passes' answers on long sources: gathers the
# sources of 20 s or more from FOLDERs (MPEG program and transport streams, the containers that
# are played in pieces), adds JOINS sources of six NTSC clips of the first FOLDER joined in an
# order drawn by seed (clips copied together, as an edit list does: the field order flags change
# at the joins), and runs same-json.sh over them at --percent 100 with --pieces auto against
# whole passes. Also prints, per source, the pieces object of the pieced run.
# usage: pieces-exact.sh FOLDER... (JOINS: joined sources, default 8; WORK: where they are made,
# default build/bench-work/pieces-exact)
set -euo pipefail
[ $# -gt 0 ] || {
    echo "usage: pieces-exact.sh FOLDER..." >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
cli=${VANTREL_CLI:-$here/../build/bin/vantrel-cli}
work=${WORK:-$here/../build/bench-work/pieces-exact}
joins=${JOINS:-8}
rm -rf "$work"
mkdir -p "$work/sources"

seconds() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null || echo 0; }
for folder in "$@"; do
    for source in "$folder"/*.mpg "$folder"/*.ts "$folder"/*.m2ts; do
        [ -f "$source" ] || continue
        if awk -v s="$(seconds "$source")" 'BEGIN { exit !(s >= 20) }'; then
            cp "$source" "$work/sources/$(basename "$(dirname "$source")")-$(basename "$source")"
        fi
    done
done

mapfile -t ntsc < <(for source in "$1"/*.mpg; do
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate \
        -of csv=p=0 "$source")
    [[ $size == 720,480,30000/1001* ]] && echo "$source"
done)
for seed in $(seq "$joins"); do
    list=$work/join-$seed.txt
    : >"$list"
    for source in $(printf '%s\n' "${ntsc[@]}" | shuf -n 6 --random-source=<(yes "$seed")); do
        echo "file '$source'" >>"$list"
    done
    ffmpeg -nostdin -v quiet -y -f concat -safe 0 -i "$list" -c copy "$work/sources/joined-$seed.mpg"
done
echo "$(find "$work/sources" -maxdepth 1 -type f | wc -l) sources"

"$cli" --json --percent 100 --pieces auto "$work/sources"/* 2>/dev/null |
    jq -r '.[] | "\(.path | split("/") | last)  \(.pieces // {} | tostring)"'
SAME_JSON_MODES=pieces "$here/same-json.sh" "$work/sources" --percent 100
