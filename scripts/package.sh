#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package with CPack in the build folder;
# prints the package's path.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

vantrel_install_missing
vantrel_build
(cd "$VANTREL_BUILD" && cpack -G DEB) >"$VANTREL_BUILD/cpack.log" 2>&1 || {
    cat "$VANTREL_BUILD/cpack.log" >&2
    echo "cpack failed (its log: $VANTREL_BUILD/cpack.log)." >&2
    exit 1
}
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$VANTREL_BUILD/cpack.log"
