# bash completion for vantrel-cli: its options (never two that exclude each other, nor one
# given already), the common values of those that take a number, folders for --plot, and files
# or folders for each PATH

_vantrel_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        # a number comes next: the common ones, nothing from the file system
        --percent)
            COMPREPLY=($(compgen -W '10 25 50 100' -- "$cur"))
            return
            ;;
        --jobs)
            COMPREPLY=($(compgen -W "1 2 4 $(nproc 2>/dev/null || echo 8)" -- "$cur"))
            return
            ;;
        --pieces)
            COMPREPLY=($(compgen -W "auto 1 4 8" -- "$cur"))
            return
            ;;
        --spread)
            COMPREPLY=($(compgen -W '1 4 10 20' -- "$cur"))
            return
            ;;
        --stall-timeout)
            COMPREPLY=($(compgen -W '0 30 60 300' -- "$cur"))
            return
            ;;
        -h | --help | -v | --version)
            return
            ;;
        --plot | --fix)
            # the folder the pictures, or the progressive copies, go to
            _filedir -d
            return
            ;;
        --fix-codec)
            COMPREPLY=($(compgen -W 'x264 ffv1 x265' -- "$cur"))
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
        # One output format at most, --window-figures (or its old name --windows) only with a
        # JSON one, no option twice
        local options='--percent --jobs --pieces --spread --stall-timeout --log --json --jsonl --csv --explain
            --window-figures --windows --plot --fix --fix-codec --fix-anyway --overwrite -h --help
            -v --version' format= word
        for word in "${words[@]:1:cword-1}"; do
            case $word in
                --log | --json | --jsonl | --csv | --explain) format=$word ;;
            esac
        done
        local offered=() option
        for option in $options; do
            case $option in
                --log | --json | --jsonl | --csv | --explain)
                    [[ -n $format ]] && continue
                    ;;
                --window-figures | --windows)
                    [[ -n $format && $format != --json && $format != --jsonl ]] && continue
                    ;;
            esac
            local given
            for given in "${words[@]:1:cword-1}"; do
                [[ $given == "$option" ]] && continue 2
            done
            offered+=("$option")
        done
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _vantrel_cli vantrel-cli
