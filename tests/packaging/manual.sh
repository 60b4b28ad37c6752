#!/usr/bin/env bash
# The manual page of vantrel-cli against the program's source: every warning code that the
# insight and the player's mends give is named in it, and every exit status the program can end
# with (its own codes, and 128 plus each signal it ends cleanly on) is a tag of its EXIT STATUS.
#   manual.sh SOURCE_FOLDER MANUAL_PAGE
set -euo pipefail
root=$1 manual=$2

# The page as plain words, without troff's escapes
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' "$manual")

# A warning is made as {u"code"_s, text}: appended to the insight's warnings, or a mend's note
mapfile -t codes < <(grep -rhoE '(warnings\.append\(|note = )\{u"[a-z-]+"_s' "$root/src" |
    sed 's/.*{u"\([a-z-]*\)"_s/\1/' | sort -u)
# The program's own statuses, and the signals it ends on with 128 and their number
mapfile -t statuses < <(sed -n 's/^ *[A-Za-z]* = \([0-9]*\),.*/\1/p' "$root/src/cli/runner.h")
mapfile -t signals < <(sed -n '/watchedSignals\[\]/,/};/p' "$root/src/run/interruptwatch.cpp" |
    grep -oE 'SIG[A-Z0-9]+')
for signal in "${signals[@]}"; do
    statuses+=($((128 + $(kill -l "${signal#SIG}"))))
done

failures=0
if [ ${#codes[@]} -lt 5 ] || [ ${#statuses[@]} -lt 8 ]; then
    echo "FAIL: found only the warning codes '${codes[*]}' and statuses '${statuses[*]}'" >&2
    exit 1
fi
# A code is named in bold, as the page names every word a program reads
bold=$(grep -E '^\.(B|BR|RB) ' <<<"$text" | sed 's/^\.[A-Z]* //')
for code in "${codes[@]}"; do
    grep -qE -- "(^|[^[:alnum:]-])$code([^[:alnum:]-]|$)" <<<"$bold" || {
        echo "FAIL: the warning code $code is not in $(basename "$manual")" >&2
        failures=$((failures + 1))
    }
done
# The tags of EXIT STATUS (the line after each .TP)
tags=$(awk '
    /^\.SH/ { in_section = ($0 ~ /^\.SH "?EXIT STATUS"?$/); next }
    in_section && tag { print; tag = 0; next }
    in_section && /^\.TP/ { tag = 1 }
' "$manual" | grep -oE '[0-9]+')
for status in "${statuses[@]}"; do
    grep -qx "$status" <<<"$tags" || {
        echo "FAIL: the exit status $status is not in the EXIT STATUS of $(basename "$manual")" >&2
        failures=$((failures + 1))
    }
done
[ "$failures" -eq 0 ] || exit 1
echo "Documented: the warning codes ${codes[*]}; the exit statuses ${statuses[*]}"
