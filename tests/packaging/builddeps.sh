#!/usr/bin/env bash
# What ./run, ./test and scripts/package.sh install on a machine that has nothing: the packages'
# script installs every Build-Depends of debian/control (and build-essential, which
# dpkg-buildpackage asks for of every package), as dpkg-checkbuilddeps resolves them against a
# package database that holds those packages alone, at the versions apt offers; ./test installs
# all of that too, since it runs the packages' check; ./run installs no packaging tool.
# Stand-ins for dpkg-query (which finds nothing installed), sudo and apt-get (which notes what it
# is asked to install, then fails, so that the command stops there).
#   builddeps.sh SOURCE_FOLDER
set -euo pipefail
root=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
[ "$1" = install ] || exit 0
shift
for word in "$@"; do
    case $word in -*) ;; *) echo "$word" ;; esac
done >"$VANTREL_ASKED"
exit 1
EOF
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# asked COMMAND: the packages that the command asks apt-get to install, one per line, sorted
asked() {
    local list
    list=$work/asked-$(basename "$1")
    : >"$list"
    if (cd "$work" && PATH=$work/bin:$PATH VANTREL_ASKED=$list VANTREL_BUILD=$work/build \
            "$root/$1" >/dev/null 2>"$list.err"); then
        fail "$1 went on although installing failed"
    fi
    [ -s "$list" ] || fail "$1 asked to install nothing: $(cat "$list.err")"
    sort -u "$list"
}
run_list=$(asked run)
test_list=$(asked test)
package_list=$(asked scripts/package.sh)

# A package database with what the packages' script installs, as apt would install it
admin=$work/dpkg
mkdir "$admin"
for package in $package_list; do
    entry=$(apt-cache show --no-all-versions "$package" 2>/dev/null | awk -v RS= 'NR == 1')
    if [ -z "$entry" ]; then
        fail "apt knows no package $package"
        continue
    fi
    grep -E '^(Package|Version|Architecture|Multi-Arch|Provides):' <<<"$entry"
    printf 'Status: install ok installed\n\n'
done >"$admin/status"
if ! unmet=$(cd "$root" && dpkg-checkbuilddeps --admindir="$admin" 2>&1); then
    fail "what scripts/package.sh installs leaves build dependencies unmet: $unmet"
fi

missing=$(comm -23 <(echo "$package_list") <(echo "$test_list"))
[ -z "$missing" ] || fail "./test runs the packages' check but does not install:" "${missing//$'\n'/ }"
for tool in dpkg-dev debhelper lintian appstream desktop-file-utils; do
    if grep -qx "$tool" <<<"$run_list"; then
        fail "./run installs $tool, which only packaging needs"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "scripts/package.sh installs the build dependencies, ./test that and more, ./run no" \
    "packaging tool: ${run_list//$'\n'/ }"
