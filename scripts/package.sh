#!/usr/bin/env bash
# Installs what is missing and builds the Debian packages vantrel-cli and vantrel (and their
# debug symbols) from a copy of the source tree with dpkg-buildpackage; prints the packages' paths.
#   scripts/package.sh [OUT_FOLDER]    (default: build/package)
# The copy holds the files git knows (committed or not) and none it ignores, so the packages are
# the same whatever else lies in the tree; dpkg takes their dates from debian/changelog.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

vantrel_install_missing "${vantrel_package_packages[@]}"
out=$(realpath -m "${1:-$VANTREL_BUILD/package}")
version=$(dpkg-parsechangelog -l "$VANTREL_ROOT/debian/changelog" -S Version)
source_copy=$out/vantrel-$version

# Only what an earlier run left there is removed: OUT_FOLDER may hold other files
rm -rf "$source_copy" "$out"/vantrel*_"$version"_*.{deb,changes,buildinfo}
mkdir -p "$source_copy"
# Within the tree, OUT_FOLDER itself is left out of the copy
inside_out=$(realpath -m --relative-to="$VANTREL_ROOT" "$out")
if git -C "$VANTREL_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Files deleted but not yet committed are left out; the rest is copied as it stands
    git -C "$VANTREL_ROOT" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            [ -e "$VANTREL_ROOT/$file" ] && [[ $file != "$inside_out"/* ]] && printf '%s\0' "$file"
        done |
        tar -C "$VANTREL_ROOT" --null --files-from=- -cf - | tar -C "$source_copy" -xf -
else
    tar -C "$VANTREL_ROOT" --exclude=./build --exclude='./build-*' --exclude="./$inside_out" \
        -cf - . | tar -C "$source_copy" -xf -
fi

log=$out/build.log
echo "Building the packages in $out ..." >&2
if ! (cd "$source_copy" &&
      DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
    cat "$log" >&2
    echo "dpkg-buildpackage failed (its log: $log)." >&2
    exit 1
fi
rm -rf "$source_copy"
ls "$out"/vantrel*_"$version"_*.deb
