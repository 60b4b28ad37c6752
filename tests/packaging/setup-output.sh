#!/usr/bin/env bash
# What the package manager prints while the set-up of ./run and ./test installs packages goes to
# standard error, so that standard output holds only the results. Stand-ins for apt-get, sudo and
# dpkg-query (which finds nothing installed) write to both streams.
#   setup-output.sh SOURCE_FOLDER
set -euo pipefail
source_folder=$1

bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $1: Reading package lists..."
echo "apt-get $1: W: a warning" >&2
EOF
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
chmod +x "$bin"/*

out=$bin/out err=$bin/err
PATH=$bin:$PATH bash -c 'source "$1/scripts/setup.sh" && vantrel_install_missing' _ \
    "$source_folder" >"$out" 2>"$err"

failures=0
if [ -s "$out" ]; then
    echo "FAIL: the set-up wrote to standard output:" >&2
    cat "$out" >&2
    failures=1
fi
for line in "apt-get update: Reading package lists..." "apt-get install: Reading package lists..."; do
    if ! grep -qxF "$line" "$err"; then
        echo "FAIL: '$line' is not on standard error" >&2
        failures=1
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "The package manager's output went to standard error."
