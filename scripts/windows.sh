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
    qt6-base-dev qt6-base-dev-tools librsvg2-bin icoutils)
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
    tarball=$(ls "$work"/qt6-base_*.orig.tar.xz 2>/dev/null | head -n 1 || true)
    if [ -z "$tarball" ]; then
        if ! (cd "$work" && apt-get source -q --download-only qt6-base) >&2 2>"$work/source.log"; then
            add_source_entries
            (cd "$work" && apt-get source -q --download-only qt6-base) >&2
        fi
        tarball=$(ls "$work"/qt6-base_*.orig.tar.xz | head -n 1)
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
    wineserver -k 2>/dev/null || true
    if [ ${#failed[@]} -gt 0 ]; then
        echo "Failed under Wine: ${failed[*]} (results in $results)" >&2
        exit 1
    fi
    echo "Every suite passed under Wine (results in $results)."
}

if [ "$mode" = test ]; then
    run_tests
    exit 0
fi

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
cp "$qt/plugins/platforms/qwindows.dll" "$release/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$release/styles/"
x86_64-w64-mingw32-strip --strip-unneeded "$release"/*.exe "$release"/*.dll \
    "$release"/platforms/*.dll "$release"/styles/*.dll
cat >"$release/README.txt" <<EOF
Vantrel $version for 64-bit Windows

vantrel.exe is the window, vantrel-cli.exe the command-line tool. Both run MPlayer: put
mplayer2.exe in the folder you start them from (the window looks for it in its current folder).
FFmpeg's ffprobe.exe and ffmpeg.exe, found on PATH, add the field order; without them it is
unknown (FFmpeg not found). The timeline pictures of vantrel-cli --plot are SVG files the tool
writes itself.
EOF
(cd "$work" && zip -q -r "$name.zip" "$name")
echo "$work/$name.zip"
