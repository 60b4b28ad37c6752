#!/usr/bin/env bash
# Cross-builds Vantrel for 64-bit Windows on Debian 12 and lays it out as a release: installs
# what is missing, fetches Debian's Qt source (qt6-base, the host Qt's version) and cross-builds
# it with MinGW-w64 once (kept in build/windows/qt, so a second run only rebuilds Vantrel),
# cross-builds vantrel.exe and vantrel-cli.exe, and zips them with the DLLs they need.
#   scripts/windows.sh          prints the zip's path
#   scripts/windows.sh test     cross-builds the suites and runs them under Wine, offscreen, with
#                               the stand-in player built for Windows as mplayer2.exe
# Not part of ./test: the Qt build takes minutes (4 on 15 processors, about 20 on 2).
set -euo pipefail
source "$(dirname "$0")/setup.sh"

mode=${1:-release}
case $mode in
    release | test) ;;
    *)
        echo "usage: scripts/windows.sh [test]" >&2
        exit 2
        ;;
esac

windows_packages=(g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev xz-utils zip
    qt6-base-dev qt6-base-dev-tools librsvg2-bin icoutils nasm make)
[ "$mode" = test ] && windows_packages+=(wine wine64 fonts-wine)
vantrel_install_missing "${windows_packages[@]}"

work=$VANTREL_BUILD/windows
qt=$work/qt
toolchain=$VANTREL_ROOT/scripts/windows/mingw-toolchain.cmake
mkdir -p "$work"

# apt-get source needs deb-src entries: the machine's own archive and suites, as source entries
add_source_entries() {
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    local list=/etc/apt/sources.list.d/vantrel-windows-sources.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types: deb$/Types: deb-src/' | "${sudo[@]}" tee "$list" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        list=/etc/apt/sources.list.d/vantrel-windows-sources.list
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list | "${sudo[@]}" tee "$list" >/dev/null
    fi
    "${sudo[@]}" apt-get update -q >&2
}

build_qt() {
    local tarball
    tarball=$(find "$work" -maxdepth 1 -name 'qt6-base_*.orig.tar.xz' | sort | head -n 1)
    if [ -z "$tarball" ]; then
        if ! (cd "$work" && apt-get source -q --download-only qt6-base) >&2 2>"$work/source.log"; then
            add_source_entries
            (cd "$work" && apt-get source -q --download-only qt6-base) >&2
        fi
        tarball=$(find "$work" -maxdepth 1 -name 'qt6-base_*.orig.tar.xz' | sort | head -n 1)
    fi
    echo "Building Qt for Windows from $(basename "$tarball") (minutes) ..." >&2
    rm -rf "$work/qtbase-src" "$work/qtbase-build"
    mkdir -p "$work/qtbase-src"
    tar -C "$work/qtbase-src" --strip-components=1 -xf "$tarball"
    # Debian's tarball lacks src/3rdparty/wintab, hence no tablet events; the windows platform
    # plugin of 6.4.2 builds only with OpenGL (loaded at run time) and direct2d, which stay on
    if ! { cmake -S "$work/qtbase-src" -B "$work/qtbase-build" -G Ninja \
               -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_INSTALL_PREFIX="$qt" \
               -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
               -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
               -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_testlib=ON \
               -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
               -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_opengl=ON \
               -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
               -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF \
               -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
               -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
               -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF &&
           cmake --build "$work/qtbase-build" --parallel "$(nproc)" &&
           cmake --install "$work/qtbase-build"; } >"$work/qt-build.log" 2>&1; then
        tail -n 40 "$work/qt-build.log" >&2
        echo "The Qt build failed (its log: $work/qt-build.log)." >&2
        exit 1
    fi
    rm -rf "$work/qtbase-src" "$work/qtbase-build"
}

[ -x "$qt/bin/qt-cmake" ] || build_qt

# FFmpeg's ffprobe.exe and ffmpeg.exe with only what the field-order check needs: the file and
# pipe protocols, the usual containers and video decoders, idet and metadata, the null muxer.
# Debian's own source, as for Qt; static, so that they need no DLL. LGPL 2.1 or later.
ffmpeg=$work/ffmpeg
build_ffmpeg() {
    local tarball
    tarball=$(find "$work" -maxdepth 1 -name 'ffmpeg_*.orig.tar.xz' | sort | head -n 1)
    if [ -z "$tarball" ]; then
        if ! (cd "$work" && apt-get source -q --download-only ffmpeg) >&2 2>"$work/source.log"; then
            add_source_entries
            (cd "$work" && apt-get source -q --download-only ffmpeg) >&2
        fi
        tarball=$(find "$work" -maxdepth 1 -name 'ffmpeg_*.orig.tar.xz' | sort | head -n 1)
    fi
    echo "Building FFmpeg for Windows from $(basename "$tarball") ..." >&2
    rm -rf "$work/ffmpeg-src" "$work/ffmpeg-build" "$ffmpeg"
    mkdir -p "$work/ffmpeg-src" "$work/ffmpeg-build" "$ffmpeg"
    tar -C "$work/ffmpeg-src" --strip-components=1 -xf "$tarball"
    if ! (cd "$work/ffmpeg-build" &&
          ../ffmpeg-src/configure --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
              --cross-prefix=x86_64-w64-mingw32- --cc=x86_64-w64-mingw32-gcc-posix \
              --cxx=x86_64-w64-mingw32-g++-posix --extra-ldflags=-static \
              --disable-everything --disable-doc --disable-network --disable-autodetect \
              --disable-debug --enable-static --disable-shared --disable-ffplay \
              --enable-ffmpeg --enable-ffprobe --enable-w32threads \
              --enable-protocol=file,pipe \
              --enable-demuxer=mpegps,mpegts,mpegtsraw,mov,matroska,avi,mpegvideo,h264,hevc,m4v,asf,flv,vob,rawvideo,yuv4mpegpipe \
              --enable-decoder=mpeg1video,mpeg2video,h264,hevc,mpeg4,vc1,wmv3,msmpeg4v3,h263,mjpeg,dvvideo,prores,ffv1,rawvideo \
              --enable-parser=mpegvideo,h264,hevc,mpeg4video,vc1,h263,mjpeg,dvd_nav \
              --enable-filter=idet,metadata,null,format,scale,trim,setpts,copy,fps,aformat,anull,atrim,aresample \
              --enable-encoder=wrapped_avframe --enable-muxer=null \
              --enable-bsf=h264_mp4toannexb,hevc_mp4toannexb &&
          make -j"$(nproc)") >"$work/ffmpeg-build.log" 2>&1; then
        tail -n 40 "$work/ffmpeg-build.log" >&2
        echo "The FFmpeg build failed (its log: $work/ffmpeg-build.log)." >&2
        exit 1
    fi
    cp "$work/ffmpeg-build/ffmpeg.exe" "$work/ffmpeg-build/ffprobe.exe" \
        "$work/ffmpeg-src/COPYING.LGPLv2.1" "$ffmpeg/"
    rm -rf "$work/ffmpeg-src" "$work/ffmpeg-build"
}

[ -x "$ffmpeg/ffprobe.exe" ] || build_ffmpeg

gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
runtime_dlls=("$gcc_runtime/libstdc++-6.dll" "$gcc_runtime/libgcc_s_seh-1.dll"
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)

# The suites under Wine: each one's results in build/windows/test-results, a line each here
run_tests() {
    local build=$work/tests results=$work/test-results
    echo "Building the suites for Windows in $build ..." >&2
    if ! { "$qt/bin/qt-cmake" -S "$VANTREL_ROOT" -B "$build" -G Ninja \
               -DCMAKE_BUILD_TYPE=Release -DVANTREL_WARNINGS_AS_ERRORS=ON \
               -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCHMARKS=OFF &&
           cmake --build "$build" --parallel "$(nproc)"; } >"$work/tests-build.log" 2>&1; then
        cat "$work/tests-build.log" >&2
        echo "The Windows build of the suites failed (its log: $work/tests-build.log)." >&2
        exit 1
    fi
    # Beside the programs, as in the release: the DLLs they load and Qt's plugins
    mkdir -p "$build/bin/platforms" "$build/bin/styles"
    cp "$qt"/bin/Qt6{Core,Gui,Widgets,Test}.dll "${runtime_dlls[@]}" "$build/bin/"
    cp "$qt"/plugins/platforms/q{windows,offscreen}.dll "$build/bin/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$build/bin/styles/"

    # A prefix of the project's own; Wine hands a program the variables it knows by a WINE
    # prefix, and mangles non-ASCII arguments under a locale that is not UTF-8
    export WINEPREFIX=$work/wine WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
    export WINEQT_QPA_PLATFORM=offscreen QT_QPA_PLATFORM=offscreen
    # No .NET or HTML engine: a new prefix would otherwise offer to download them
    export WINEDLLOVERRIDES="mscoree,mshtml="
    [ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true
    rm -rf "$results"
    mkdir -p "$results"
    local failed=() suite name started
    for suite in "$build"/bin/tst_*.exe; do
        name=$(basename "$suite" .exe)
        started=$SECONDS
        # Qt Test's own output does not reach a pipe from Wine's console: it goes to a file
        if (cd "$build/bin" && timeout 900 wine "$suite" -o "$(winepath -w "$results/$name.txt"),txt" \
                >"$results/$name.wine.log" 2>&1); then
            echo "$name: passed ($((SECONDS - started)) s) $(grep -a '^Totals' "$results/$name.txt" | tr -d '\r')"
        else
            echo "$name: FAILED ($((SECONDS - started)) s)"
            grep -a -A4 '^FAIL' "$results/$name.txt" 2>/dev/null | tr -d '\r' | head -n 40 || true
            failed+=("$name")
        fi
    done
    wineserver -k >/dev/null 2>&1 || true
    if [ ${#failed[@]} -gt 0 ]; then
        echo "Failed under Wine: ${failed[*]} (results in $results)" >&2
        exit 1
    fi
    echo "Every suite passed under Wine (results in $results)."
}

# Both programs, laid out as a release in $release and zipped beside it
make_release() {
    echo "Building Vantrel for Windows in $work/vantrel ..." >&2
    if ! { "$qt/bin/qt-cmake" -S "$VANTREL_ROOT" -B "$work/vantrel" -G Ninja \
               -DCMAKE_BUILD_TYPE=Release -DVANTREL_WARNINGS_AS_ERRORS=ON \
               -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF &&
           cmake --build "$work/vantrel" --parallel "$(nproc)" --target vantrel vantrel-cli; } \
            >"$work/vantrel-build.log" 2>&1; then
        cat "$work/vantrel-build.log" >&2
        echo "The Windows build failed (its log: $work/vantrel-build.log)." >&2
        exit 1
    fi

    # The release: the programs, the Qt libraries and plugins they load, the compiler's runtime
    version=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$VANTREL_ROOT/CMakeLists.txt")
    name=vantrel-$version-windows-x64
    release=$work/$name
    rm -rf "$release" "$work/$name.zip"
    mkdir -p "$release/platforms" "$release/styles"
    cp "$work/vantrel/bin/vantrel.exe" "$work/vantrel/bin/vantrel-cli.exe" \
        "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "${runtime_dlls[@]}" \
        "$release/"
    cp "$ffmpeg"/ffmpeg.exe "$ffmpeg"/ffprobe.exe "$ffmpeg"/COPYING.LGPLv2.1 "$release/"
    cp "$qt/plugins/platforms/qwindows.dll" "$release/platforms/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$release/styles/"
    ffmpeg_version=$(basename "$(ls "$work"/ffmpeg_*.orig.tar.xz)" .orig.tar.xz | sed 's/^ffmpeg_//')
    x86_64-w64-mingw32-strip --strip-unneeded "$release"/*.exe "$release"/*.dll \
        "$release"/platforms/*.dll "$release"/styles/*.dll
    cat >"$release/README.txt" <<EOF
Vantrel $version for 64-bit Windows

vantrel.exe is the window, vantrel-cli.exe the command-line tool. Both run MPlayer, which this
zip does not hold: put mplayer2.exe (or mplayer.exe, MPlayer 1.x) beside vantrel.exe, or in a
folder on PATH. They look for it in the folder they are started from, then beside themselves,
then on PATH, and say so when they find none.
ffprobe.exe and ffmpeg.exe beside them (FFmpeg $ffmpeg_version, LGPL 2.1 or later, see
COPYING.LGPLv2.1; built from Debian's source with only what the field-order check needs) add
the field order; without them it is unknown (FFmpeg not found). The timeline pictures of
vantrel-cli --plot are SVG files the tool writes itself.
EOF
    (cd "$work" && zip -q -r "$name.zip" "$name")
}

# The release under Wine beside the build of this machine, both with the stand-in player on the
# same recorded passes and each with its own FFmpeg on the same clip: the same answer, to the
# byte; and the release's message without a player
run_endtoend() {
    echo "End to end: the release under Wine against the Linux build ..." >&2
    vantrel_install_missing
    vantrel_build -- vantrel-cli standin-player
    local clips e2e name=$'\u00dcberfall \u2013 \u041c\u043e\u0441\u043a\u0432\u0430 (cut).mpg'
    clips=$("$VANTREL_ROOT/scripts/make-sample-clips.sh" "$VANTREL_BUILD/clips")
    e2e=$work/endtoend
    rm -rf "$e2e"
    mkdir -p "$e2e/linux/player" "$e2e/windows" "$e2e/empty"
    ln -s "$VANTREL_BUILD/standin/standin-player" "$e2e/linux/player/mplayer2"
    cp "$work/tests/standin/standin-player.exe" "$e2e/windows/mplayer2.exe"
    for side in linux windows; do
        local data=$VANTREL_ROOT/tests/data
        [ "$side" = windows ] && data=Z:$data
        cp "$clips/telecined.mpg" "$e2e/$side/$name"
        echo "file $data/mplayer-telecined-pass1.txt" >"$e2e/$side/$name.pass1"
        echo "file $data/mplayer-telecined-pass2.txt" >"$e2e/$side/$name.pass2"
    done
    (cd "$e2e/linux" && PATH=$e2e/linux/player:$PATH \
        "$VANTREL_BUILD/bin/vantrel-cli" --json --percent 100 "$e2e/linux/$name") \
        | sed "s|$e2e/linux/||g" >"$e2e/linux.json"
    (cd "$e2e/windows" && wine "$release/vantrel-cli.exe" --json --percent 100 "Z:$e2e/windows/$name") \
        | sed "s|Z:$e2e/windows/||g" >"$e2e/windows.json"
    if ! cmp -s "$e2e/linux.json" "$e2e/windows.json" ||
        ! grep -q '"content": "top-first"' "$e2e/windows.json" ||
        ! grep -q '"method": "idet"' "$e2e/windows.json"; then
        diff "$e2e/linux.json" "$e2e/windows.json" | head -n 40 >&2 || true
        echo "End to end: vantrel-cli.exe under Wine did not give the Linux build's answer." >&2
        exit 1
    fi
    echo "end to end: vantrel-cli.exe gives the Linux build's JSON, field order top-first by idet in ffmpeg.exe"
    local said status=0
    said=$(cd "$e2e/empty" && wine "$release/vantrel-cli.exe" "$name" 2>&1 >/dev/null) || status=$?
    if [ "$status" -ne 2 ] || [ "$said" != "vantrel-cli: no player found: MPlayer is needed (mplayer2.exe or mplayer.exe, in the current folder, beside this program or on PATH)" ]; then
        echo "End to end: without a player vantrel-cli.exe said \"$said\" (status $status)." >&2
        exit 1
    fi
    echo "end to end: without a player, vantrel-cli.exe says so and ends with 2"
}

make_release
if [ "$mode" = test ]; then
    run_tests
    run_endtoend
    exit 0
fi
echo "$work/$name.zip"
