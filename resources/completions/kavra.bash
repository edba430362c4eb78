# bash completion for kavra

_kavra() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --print|--copy)
            # The running Kavra's newest clip IDs; nothing when none runs.
            COMPREPLY=($(compgen -W "$(kavra --list --limit 50 2>/dev/null | cut -f1)" -- "$cur"))
            return
            ;;
        --limit|--search)
            COMPREPLY=()
            return
            ;;
    esac
    COMPREPLY=($(compgen -W "--help --version --toggle-sidebar --show-sidebar --show --settings --quit
        --list --limit --search --json --print --copy" -- "$cur"))
}
complete -F _kavra kavra
