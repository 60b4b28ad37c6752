#!/usr/bin/env bash
# Builds the Debian packages twice, in two folders, with the project's package script and checks
# them: the two builds byte for byte, lintian, the control fields and what the packages pull in,
# their files, the hardening and stripping of their programs; then unpacks them into a temporary
# root and runs the unpacked vantrel-cli on a sample clip.
#   package.sh SOURCE_FOLDER SAMPLE_CLIPS_SCRIPT
set -euo pipefail
root=$1 make_clips=$2
app_id=io.github.vantrel.Vantrel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The two builds run at once; each keeps its own log
"$root/scripts/package.sh" "$work/first" >"$work/first.out" 2>&1 &
# shellcheck disable=SC2034 # read by name below
first=$!
"$root/scripts/package.sh" "$work/second" >"$work/second.out" 2>&1 &
# shellcheck disable=SC2034 # read by name below
second=$!
for build in first second; do
    if ! wait "${!build}"; then
        cat "$work/$build.out" >&2
        echo "FAIL: the $build build of the packages failed" >&2
        exit 1
    fi
done

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
packages=(vantrel-cli vantrel vantrel-cli-dbgsym vantrel-dbgsym)
deb_of() { echo "$work/first/$1_${version}_amd64.deb"; }
for package in "${packages[@]}"; do
    [ -f "$(deb_of "$package")" ] || {
        echo "FAIL: no package $package: $(ls "$work/first")" >&2
        exit 1
    }
done
echo "Packages: $(cd "$work/first" && echo *.deb)"

# Reproducible: the same source gives the same bytes, whatever folder it is built in
for package in "${packages[@]}"; do
    name=$(basename "$(deb_of "$package")")
    cmp --quiet "$work/first/$name" "$work/second/$name" ||
        fail "the two builds of $name differ:
$(diff <(dpkg-deb --contents "$work/first/$name") <(dpkg-deb --contents "$work/second/$name") || true)"
done

# lintian, pedantic and informational tags included, with no override: hardening-no-fortify-functions
# among them, so both programs call checked libc functions
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
        "$work/first/vantrel_${version}_amd64.changes" >"$work/lintian.log" 2>&1; then
    fail "lintian finds fault with the packages:
$(grep -v '^running with root privileges' "$work/lintian.log")"
fi

# Every compile of the project's own code had the fortified functions asked for
compiles=$(grep -E '/c\+\+ .* -c /' "$work/first/build.log" || true)
[ -n "$compiles" ] || fail "the build log shows no compile line"
unfortified=$(grep -v -- '-D_FORTIFY_SOURCE=2' <<<"$compiles" | grep -o -- '-c [^ ]*' || true)
[ -z "$unfortified" ] || fail "compiled without -D_FORTIFY_SOURCE=2: $unfortified"

field() { dpkg-deb --field "$(deb_of "$1")" "$2"; }
# The packages a relation field names, one per line, versions and alternatives dropped
relations() { field "$1" "$2" | tr ',|' '\n' | sed 's/^ *//; s/[ (:].*//' | sed '/^$/d'; }
for package in vantrel-cli vantrel; do
    [ "$(field "$package" Section)" = video ] || fail "$package: Section is '$(field "$package" Section)'"
    [ -n "$(field "$package" Maintainer)" ] || fail "$package: no Maintainer"
    [[ $(field "$package" Homepage) == https://* ]] || fail "$package: no Homepage"
    for wanted in mplayer libc6 libqt6core6; do
        relations "$package" Depends | grep -qx "$wanted" ||
            fail "$package: Depends has no $wanted: $(field "$package" Depends)"
    done
    repeated=$(relations "$package" Depends | sort | uniq -d)
    [ -z "$repeated" ] || fail "$package: Depends names $repeated more than once"
    relations "$package" Recommends | grep -qx ffmpeg ||
        fail "$package: Recommends has no ffmpeg: $(field "$package" Recommends)"
done
for wanted in libqt6widgets6 libqt6svg6; do
    relations vantrel Depends | grep -qx "$wanted" ||
        fail "vantrel: Depends has no $wanted: $(field vantrel Depends)"
done
# vantrel-cli links Qt Core alone; what installing it brings in, as apt would resolve it on this
# archive, holds no Qt Gui and no Qt Widgets (the player brings a display stack of its own)
for unwanted in libqt6gui6 libqt6svg6 libqt6widgets6; do
    if relations vantrel-cli Depends | grep -qx "$unwanted"; then
        fail "vantrel-cli depends on $unwanted: $(field vantrel-cli Depends)"
    fi
done
mapfile -t depends < <(relations vantrel-cli Depends)
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${depends[@]}" 2>/dev/null | grep -v '^ ' | sort -u)
[ -n "$closure" ] || fail "apt-cache resolves nothing for vantrel-cli's Depends"
for unwanted in libqt6gui6 libqt6widgets6; do
    if grep -qx "$unwanted" <<<"$closure"; then
        fail "installing vantrel-cli pulls in $unwanted"
    fi
done

# Every file each package holds, and nothing else (no test programs, no build leftovers)
files_of() { dpkg-deb --contents "$(deb_of "$1")" | awk '$1 !~ /^d/ {print $6}' | sort; }
expect_files() {
    local package=$1 expected
    expected=$(sort)
    [ "$(files_of "$package")" = "$expected" ] ||
        fail "$package: its files differ from those expected:
$(diff <(echo "$expected") <(files_of "$package") || true)"
}
expect_files vantrel-cli <<EOF
./usr/bin/vantrel-cli
./usr/share/bash-completion/completions/vantrel-cli
./usr/share/doc/vantrel-cli/changelog.gz
./usr/share/doc/vantrel-cli/copyright
./usr/share/man/man1/vantrel-cli.1.gz
EOF
expect_files vantrel <<EOF
./usr/bin/vantrel
./usr/share/applications/$app_id.desktop
./usr/share/doc/vantrel/changelog.gz
./usr/share/doc/vantrel/copyright
$(for size in 16 22 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png"; done)
./usr/share/icons/hicolor/scalable/apps/vantrel.svg
./usr/share/man/man1/vantrel.1.gz
./usr/share/metainfo/$app_id.metainfo.xml
EOF
for package in vantrel-cli vantrel; do
    bad_modes=$(dpkg-deb --contents "$(deb_of "$package")" |
        awk '$1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/ || $2 != "root/root"')
    [ -z "$bad_modes" ] || fail "$package: entries with unusual permissions or owners:
$bad_modes"
done

unpacked=$work/root
for package in "${packages[@]}"; do
    dpkg-deb --extract "$(deb_of "$package")" "$unpacked"
done
share=$unpacked/usr/share

desktop=$share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "the desktop entry's Icon=$icon is not the installed icon"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$unpacked/usr/bin/${exec_line%% *}" ] ||
    fail "the desktop entry's Exec=$exec_line is not an installed program"
for size in 16 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/vantrel.png
    [[ $(file --brief "$png") == "PNG image data, $size x $size,"* ]] ||
        fail "the ${size}x$size icon is $(file --brief "$png")"
done

metainfo=$share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate rejects the metainfo: $(cat "$work/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
grep -q '<project_license>' "$metainfo" || fail "the metainfo names no licence"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] ||
    fail "the metainfo's newest release is $newest, the package's version $version"
# The screenshots it names are the project's own pictures
while read -r image; do
    [ -f "$root/$image" ] || fail "the metainfo shows $image, which the project does not hold"
done < <(sed -n 's|.*<image>.*/main/\(.*\)</image>.*|\1|p' "$metainfo")

# The manual pages as man shows them: compressed, and no warning from groff
for page in vantrel vantrel-cli; do
    file=$share/man/man1/$page.1.gz
    gzip --test "$file" || fail "$page.1.gz is not gzip"
    warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
done

# The programs are built hardened, as Debian builds its packages: position-independent,
# relocations read-only and bound at start, canaries on the stack; they are stripped, their
# debug symbols in the -dbgsym packages under their build IDs
# (whole outputs compared: grep -q would end a pipe early, which pipefail counts as failing)
for program in vantrel vantrel-cli; do
    file=$unpacked/usr/bin/$program
    [[ $(readelf -h "$file") == *"Type:"*"DYN"* ]] || fail "$program is not position-independent"
    [[ $(readelf -l "$file") == *GNU_RELRO* ]] || fail "$program has no read-only relocations"
    [[ $(readelf -d "$file") == *BIND_NOW* ]] || fail "$program does not bind its symbols at start"
    [[ $(readelf -W --dyn-syms "$file") == *__stack_chk_fail* ]] ||
        fail "$program has no stack protector"
    sections=$(readelf -W -S "$file")
    [[ $sections != *.debug_info* && $sections != *" .comment "* ]] ||
        fail "$program is not stripped"
    build_id=$(readelf -n "$file" | sed -n 's/^ *Build ID: //p')
    [ -f "$unpacked/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
        fail "$program's debug symbols (build ID $build_id) are in no -dbgsym package"
done

# The unpacked programs run from the temporary root, with the player found on PATH
cli=$unpacked/usr/bin/vantrel-cli
shown=$("$cli" --version)
[ "$shown" = "vantrel-cli $version" ] ||
    fail "vantrel-cli --version shows '$shown', the package's version is $version"
# Three seconds: enough for the timeline to give an answer, of the verdict's family here
clips=$(VANTREL_CLIP_SECONDS=3 "$make_clips" "$work/clips")
verdict=$("$cli" --percent 100 "$clips/telecined.mpg") ||
    fail "vantrel-cli ended with status $? on telecined.mpg"
[ "$verdict" = "$clips/telecined.mpg: telecine, 3:2, top-first" ] ||
    fail "vantrel-cli gave '$verdict' for telecined.mpg"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the packages failed" >&2
    exit 1
fi
echo "The packages build alike twice, satisfy lintian, and hold and run what they should."
