#!/usr/bin/env bash
# The bash completion of vantrel-cli in a folder of its own: files and folders for a PATH (a name
# with a blank, or after "--" with a leading dash, too), the common values where a number is due,
# folders only after --plot, options after a dash, never two that exclude each other.
#   completion.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p "my clips" tapes/old
touch a.mpg "my clips/b c.mkv" tapes/1986.mpg -- -dash.mkv

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

# The sorted candidates for the last word of a command line, one a line
candidates() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    # As typed: bash splits "--percent=1" into three words, but the line has no blanks there
    COMP_LINE=${COMP_LINE// = /=}
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vantrel_cli vantrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

failures=0
# check DESCRIPTION EXPECTED WORD...: EXPECTED holds the candidates separated by "|"
check() {
    local description=$1 expected=$2
    shift 2
    local actual
    actual=$(candidates "$@" | paste -sd '|')
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $description: '$*' completes to '$actual', not '$expected'" >&2
        failures=$((failures + 1))
    fi
}

check "files and folders for a PATH" "-dash.mkv|a.mpg|my clips|tapes" vantrel-cli ""
check "a folder with a blank" "my clips" vantrel-cli "my"
check "inside a folder" "tapes/1986.mpg|tapes/old" vantrel-cli tapes/
check "a PATH after options" "tapes" vantrel-cli --jobs 2 --json t
check "after -- a dash starts a PATH" "-dash.mkv" vantrel-cli -- -
check "shares where a share is due" "10|100|25|50" vantrel-cli --percent ""
check "counts where a count is due, no file" "" vantrel-cli --jobs a
check "seconds where a timeout is due" "30|300" vantrel-cli --stall-timeout 3
# bash splits "--percent=1" at the "=" into three words
check "a share after --percent=" "10|100" vantrel-cli --percent = 1
check "folders only where the pictures go" "my clips|tapes" vantrel-cli --plot ""
check "a PATH after the pictures' folder" "tapes" vantrel-cli --plot "my clips" t
check "options for a dash" "--jobs|--json|--jsonl" vantrel-cli --j
# Formats exclude each other, and --window-figures (--windows) goes with a JSON one only
check "no other format after one" "--jobs" vantrel-cli --log --j
check "no --explain after --log" "" vantrel-cli --log --ex
check "--window-figures after --json" "--window-figures|--windows" vantrel-cli --json --w
check "no --window-figures after --explain" "" vantrel-cli --explain --w
check "no option twice" "" vantrel-cli --plot out --pl

[ "$failures" -eq 0 ] || exit 1
echo "The completion offers what each place takes."
