# shellcheck shell=bash
# Sourced by the benchmarks that time a 1080i source: bench_hd_clip OUT SECONDS PRESET makes OUT
# once (its container from its extension), FFmpeg's test pattern at 59.94 pictures a second woven
# top field first into H.264 coded as interlaced, at x264's PRESET.
bench_hd_clip() {
    local out=$1 seconds=$2 preset=$3
    [ -s "$out" ] && return 0
    mkdir -p "$(dirname "$out")"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=60000/1001" \
        -t "$seconds" -vf "tinterlace=interleave_top,setfield=tff" -c:v libx264 -preset "$preset" \
        -b:v 15M -maxrate 20M -bufsize 10M -flags +ilme+ildct -x264-params tff=1 \
        -pix_fmt yuv420p "$out.part.${out##*.}"
    mv "$out.part.${out##*.}" "$out"
}
