#!/usr/bin/env bash
# Whether a folder's answers depend on the machine: runs vantrel-cli --json --window-figures over
# every clip of FOLDER in several modes (--jobs 1 and 8, --pieces auto, all processors and
# taskset -c 0,1 and -c 0, quiet and with every processor kept busy) and prints, per mode, how
# many sources' JSON differ from the first mode's, and which, with the first lines of each
# difference. The `pieces` object, which says how the passes were played, is left out.
# SAME_JSON_MODES picks the modes (default: all of them).
# usage: same-json.sh FOLDER [vantrel-cli options...]  (VANTREL_CLI: the tool, default
# build/bin/vantrel-cli)
set -euo pipefail
folder=${1:?usage: same-json.sh FOLDER [OPTION...]}
shift
cli=${VANTREL_CLI:-$(dirname "$0")/../build/bin/vantrel-cli}
work=$(mktemp -d "${TMPDIR:-/tmp}/same-json.XXXXXX")
busy=()
stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
mapfile -t sources < <(find "$folder" -maxdepth 1 -type f \( -name '*.mpg' -o -name '*.ts' \
    -o -name '*.mkv' -o -name '*.mp4' -o -name '*.avi' -o -name '*.mov' \) | sort)
[ ${#sources[@]} -gt 0 ] || {
    echo "no clips in $folder" >&2
    exit 2
}

# run NAME PREFIX... -- OPTION...: one mode, its JSON split by source into work/NAME/
run() {
    local name=$1 prefix=()
    shift
    while [ "$1" != -- ]; do
        prefix+=("$1")
        shift
    done
    shift
    mkdir -p "$work/$name"
    "${prefix[@]}" "$cli" --json --window-figures "$@" "${sources[@]}" >"$work/$name/all.json" ||
        true
    python3 - "$work/$name" <<'PY'
import json, sys, os
folder = sys.argv[1]
for i, source in enumerate(json.load(open(os.path.join(folder, "all.json")))):
    source.pop("pieces", None)
    with open(os.path.join(folder, "%03d.json" % i), "w") as out:
        json.dump(source, out, indent=1, sort_keys=True)
PY
}

compare() {
    local differ=0 names=()
    for file in "$work/$1"/[0-9]*.json; do
        if ! cmp -s "$file" "$work/$2/$(basename "$file")"; then
            differ=$((differ + 1))
            names+=("$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["path"])' "$file")")
            diff "$file" "$work/$2/$(basename "$file")" | head -8 >&2 || true
        fi
    done
    printf '%-34s %3d of %d differ %s\n' "$2" "$differ" "${#sources[@]}" "${names[*]:-}"
}

wants() { [[ " ${SAME_JSON_MODES:-jobs8 pieces two-processors one-processor loaded-jobs8 loaded-two-processors} " == *" $1 "* ]]; }
echo "$(date -u +%F), ${#sources[@]} sources, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
run jobs1 env -- --jobs 1 "$@"
wants jobs8 && run jobs8 env -- --jobs 8 "$@"
wants pieces && run pieces env -- --jobs 1 --pieces auto "$@"
wants two-processors && run two-processors taskset -c 0,1 -- --jobs 2 "$@"
wants one-processor && run one-processor taskset -c 0 -- --jobs 1 "$@"
# Each busy loop is a shell of its own: a subshell killed before it could reset the EXIT trap
# would run it, and remove the work folder
if wants loaded-jobs8 || wants loaded-two-processors; then
    for _ in $(seq "$(nproc)"); do
        bash -c 'while :; do :; done' &
        busy+=($!)
    done
fi
wants loaded-jobs8 && run loaded-jobs8 env -- --jobs 8 "$@"
wants loaded-two-processors && run loaded-two-processors taskset -c 0,1 -- --jobs 4 "$@"
stop_busy
for mode in jobs8 pieces two-processors one-processor loaded-jobs8 loaded-two-processors; do
    if wants "$mode"; then compare jobs1 "$mode"; fi
done
