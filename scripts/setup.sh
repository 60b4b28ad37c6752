# shellcheck shell=bash
# Shared by ./run, ./test and scripts/package.sh: installs what the project needs on Debian 12 and builds it.
# Sourced, not run; safe to run again (installs only what is missing, builds incrementally).

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VANTREL_BUILD=${VANTREL_BUILD:-$VANTREL_ROOT/build}

# What each command needs on top of the one before: building and running the programs (./run),
# the test suites (./test), and the Debian packages (scripts/package.sh, whose check ./test runs).
# The packaging list names every Build-Depends of debian/control, and build-essential, which
# dpkg-buildpackage asks for of every package; tests/packaging/builddeps.sh holds it to that.
vantrel_run_packages=(
    g++ make cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
    mplayer ffmpeg
)
vantrel_test_packages=(
    libbenchmark-dev qt6-svg-dev time clang-format shellcheck
    bash-completion groff-base file lintian appstream desktop-file-utils
)
vantrel_package_packages=(
    build-essential dpkg-dev debhelper cmake librsvg2-bin qt6-base-dev qt6-base-dev-tools
)
# ./test builds everything and runs the packages' check; the benchmarks' scripts take the same
vantrel_packages=("${vantrel_run_packages[@]}" "${vantrel_test_packages[@]}"
    "${vantrel_package_packages[@]}")

# vantrel_install_missing [packages...] (default: all of the lists above). The package
# manager's output goes to standard error, so that standard output holds only results.
vantrel_install_missing() {
    local wanted=("$@") missing=()
    [ ${#wanted[@]} -eq 0 ] && wanted=("${vantrel_packages[@]}")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}" >&2
}

# Builds the two programs only, with what ./run installs: a build folder that ./test set up keeps
# its suites and benchmarks; a new one is configured without them.
vantrel_build_programs() {
    if grep -qx 'VANTREL_BUILD_TESTS:BOOL=ON' "$VANTREL_BUILD/CMakeCache.txt" 2>/dev/null; then
        vantrel_build -- vantrel vantrel-cli
    else
        vantrel_build -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF -- vantrel vantrel-cli
    fi
}

# vantrel_build [cmake options...] [-- targets...]
vantrel_build() {
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    [ $# -gt 0 ] && targets=(--target "$@")

    mkdir -p "$VANTREL_BUILD"
    local log="$VANTREL_BUILD/build.log"
    echo "Building in $VANTREL_BUILD ..." >&2
    if ! { cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DVANTREL_WARNINGS_AS_ERRORS=ON -DVANTREL_BUILD_TESTS=ON \
               -DVANTREL_BUILD_BENCHMARKS=ON "${options[@]}" &&
           cmake --build "$VANTREL_BUILD" --parallel "$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The build failed (its log: $log)." >&2
        return 1
    fi
}
