# Shared by ./run and ./test: installs what the project needs on Debian 12 and builds it.
# Sourced, not run; safe to run again (installs only what is missing, builds incrementally).

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VANTREL_BUILD=${VANTREL_BUILD:-$VANTREL_ROOT/build}

vantrel_packages=(
    g++ make cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libbenchmark-dev
    mplayer ffmpeg
    time
    libqt6svg6 qt6-svg-dev
    dpkg-dev debhelper lintian librsvg2-bin file appstream desktop-file-utils bash-completion
    groff-base
)

# vantrel_install_missing [packages...] (default: the project's list above). The package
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

# Configures and builds everything (programs, tests, benchmarks) with warnings as errors; the
# compiler's output is kept in build.log and shown only when the build fails.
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
               -DVANTREL_WARNINGS_AS_ERRORS=ON -DVANTREL_BUILD_BENCHMARKS=ON "${options[@]}" &&
           cmake --build "$VANTREL_BUILD" --parallel "$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "The build failed (its log: $log)." >&2
        return 1
    fi
}
