#!/usr/bin/env bash
# Fails naming each C++ file of the tree that clang-format, with the tree's .clang-format,
# would change. Usage: format.sh ROOT
set -euo pipefail
root=${1:?usage: format.sh ROOT}
cd "$root"
command -v clang-format >/dev/null || { echo "FAIL: clang-format is needed (./test installs it)"; exit 1; }

if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
fi
unformatted=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'FAIL: not as clang-format writes it (clang-format -i FILE mends it): %s\n' \
        "${unformatted[@]}"
    exit 1
fi
echo "${#files[@]} files formatted"
