#!/usr/bin/env bash
# Makes the Debian package from the build folder with CPack, checks its control fields, its
# files and the hardening of its programs, unpacks it into a temporary root and runs the
# unpacked vantrel-cli on a sample clip.
#   package.sh BUILD_FOLDER SAMPLE_CLIPS_SCRIPT
set -euo pipefail
build=$1 make_clips=$2
app_id=io.github.vantrel.Vantrel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not make the package" >&2
    exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "FAIL: cpack made no single .deb: ${debs[*]}" >&2
    exit 1
}
deb=${debs[0]}
echo "Package: $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
# A field holds an entry: one of its comma-separated relations names the package
has_relation() {
    tr ',' '\n' <<<"$(field "$1")" | sed 's/^ *//; s/[ (].*//' | grep -qx "$2"
}
[ "$(field Package)" = vantrel ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = video ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# libc6 and libqt6core6 come from dpkg-shlibdeps alone: they show that it ran
for package in mplayer libqt6svg6 libc6 libqt6core6 libqt6widgets6; do
    has_relation Depends "$package" || fail "Depends has no $package: $(field Depends)"
done
has_relation Recommends ffmpeg || fail "Recommends has no ffmpeg: $(field Recommends)"

# Every file the package holds, and nothing else (no test programs, no build leftovers)
expected_files="./usr/bin/vantrel
./usr/bin/vantrel-cli
./usr/share/applications/$app_id.desktop
./usr/share/bash-completion/completions/vantrel-cli
./usr/share/icons/hicolor/scalable/apps/vantrel.svg
./usr/share/man/man1/vantrel-cli.1.gz
./usr/share/man/man1/vantrel.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
actual_files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual_files" = "$expected_files" ] ||
    fail "the package's files differ from those expected:
$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"
bad_modes=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/')
[ -z "$bad_modes" ] || fail "entries with unusual permissions:
$bad_modes"

root=$work/root
dpkg-deb --extract "$deb" "$root"
share=$root/usr/share

desktop=$share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the desktop entry's Icon=$icon is not the installed icon"
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$root/usr/bin/${exec_line%% *}" ] ||
        fail "the desktop entry's Exec=$exec_line is not an installed program"
fi

metainfo=$share/metainfo/$app_id.metainfo.xml
version=$(field Version)
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        fail "appstreamcli validate rejects the metainfo: $(cat "$work/appstream.log")"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] ||
        fail "the metainfo's newest release is $newest, the package's version $version"
fi

# The manual pages as man shows them: compressed, and no warning from groff
for page in vantrel vantrel-cli; do
    file=$share/man/man1/$page.1.gz
    [ -f "$file" ] || continue
    gzip --test "$file" || fail "$page.1.gz is not gzip"
    warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
done

# The programs are built hardened, as Debian builds its packages: position-independent,
# relocations read-only and bound at start, canaries on the stack
# (whole outputs compared: grep -q would end a pipe early, which pipefail counts as failing)
for program in vantrel vantrel-cli; do
    file=$root/usr/bin/$program
    [[ $(readelf -h "$file") == *"Type:"*"DYN"* ]] || fail "$program is not position-independent"
    [[ $(readelf -l "$file") == *GNU_RELRO* ]] || fail "$program has no read-only relocations"
    [[ $(readelf -d "$file") == *BIND_NOW* ]] || fail "$program does not bind its symbols at start"
    [[ $(readelf -W --dyn-syms "$file") == *__stack_chk_fail* ]] ||
        fail "$program has no stack protector"
done

# The unpacked programs run from the temporary root, with the player found on PATH
cli=$root/usr/bin/vantrel-cli
shown=$("$cli" --version)
[ "$shown" = "vantrel-cli $version" ] ||
    fail "vantrel-cli --version shows '$shown', the package's version is $version"
# Three seconds: enough for the timeline to give an answer beside the verdict
clips=$(VANTREL_CLIP_SECONDS=3 "$make_clips" "$work/clips")
verdict=$("$cli" --percent 100 "$clips/telecined.mpg") ||
    fail "vantrel-cli ended with status $? on telecined.mpg"
[ "$verdict" = "$clips/telecined.mpg: telecine, 3:2, top-first (verdict: telecine (2))" ] ||
    fail "vantrel-cli gave '$verdict' for telecined.mpg"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the package failed" >&2
    exit 1
fi
echo "The package holds and runs what it should."
