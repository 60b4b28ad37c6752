#!/usr/bin/env bash
# Fails on any finding of shellcheck in the tree's shell scripts, with the tree's .shellcheckrc.
# Usage: shellcheck.sh ROOT
set -euo pipefail
root=${1:?usage: shellcheck.sh ROOT}
cd "$root"
command -v shellcheck >/dev/null || { echo "FAIL: shellcheck is needed (./test installs it)"; exit 1; }

scripts=(run test .ci/run scripts/*.sh bench/*.sh tests/packaging/*.sh tests/style/*.sh)
shellcheck --external-sources "${scripts[@]}"
echo "${#scripts[@]} scripts checked"
