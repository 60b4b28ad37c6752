# bash completion for vantrel-cli: its options, and files or folders for each PATH

_vantrel_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --percent | --jobs | --stall-timeout)
            # a number comes next, nothing from the file system
            return
            ;;
        -h | --help | -v | --version)
            return
            ;;
        --plot)
            # the folder the pictures go to
            _filedir -d
            return
            ;;
    esac
    $split && return

    # After "--" every word is a PATH, even one that starts with a dash
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--percent --jobs --stall-timeout --log --json --jsonl --explain
            --windows --plot -h --help -v --version' -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _vantrel_cli vantrel-cli
