#!/usr/bin/env bash
# Every option that a program's --help offers is documented in the OPTIONS section of its manual
# page and offered by its bash completion; names each option that is not.
#   options.sh PROGRAM MANUAL_PAGE COMPLETION_FILE
set -euo pipefail
program=$1 manual=$2 completion=$3
name=$(basename "$program")

# The option column of the help: lines that start with two blanks and a dash, up to the gap of
# two or more blanks before the description ("  -h, --help     Displays ...")
help=$("$program" --help)
mapfile -t options < <(sed -n 's/^  \(-.*\)/\1/p' <<<"$help" | sed 's/  .*//' |
    grep -oE '(^|[ ,])--?[[:alnum:]][[:alnum:]-]*' | sed 's/^[ ,]*//')
if [ ${#options[@]} -eq 0 ]; then
    echo "FAIL: no option found in the output of $name --help:" >&2
    echo "$help" >&2
    exit 1
fi

# The tags of the OPTIONS section (the line after each .TP), without troff's escapes
documented=$(awk '
    /^\.SH/ { in_options = ($2 == "OPTIONS") ; next }
    in_options && tag { print; tag = 0; next }
    in_options && /^\.TP/ { tag = 1 }
' "$manual" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\\&//g')

# What the completion offers after a lone dash
offered=$(
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
    # shellcheck disable=SC1090
    source "$completion"
    function=$(complete -p "$name" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    if [ -z "$function" ]; then
        echo "FAIL: $(basename "$completion") sets no completion function for $name" >&2
        exit 0
    fi
    COMP_WORDS=("$name" -)
    COMP_CWORD=1
    COMP_LINE="$name -"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$name" - "$name"
    printf '%s\n' "${COMPREPLY[@]}"
)

missing=0
# The completion's subshell above leaves this script's options alone, as it should
# shellcheck disable=SC2031
for option in "${options[@]}"; do
    word="(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)"
    if ! grep -qE -- "$word" <<<"$documented"; then
        echo "FAIL: $name $option is not documented in the OPTIONS of $(basename "$manual")" >&2
        missing=$((missing + 1))
    fi
    if ! grep -qxF -- "$option" <<<"$offered"; then
        echo "FAIL: $name $option is not offered by the completion $(basename "$completion")" >&2
        missing=$((missing + 1))
    fi
done
[ "$missing" -eq 0 ] || exit 1
# shellcheck disable=SC2031
echo "Documented and completed: ${options[*]}"
