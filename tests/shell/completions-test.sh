#!/bin/bash
# The shell completions installed with kavra: bash and fish complete the
# options and, after --print and --copy, the running Kavra's clip IDs (from a
# stand-in kavra here); zsh's file parses.
set -u
dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat > "$scratch/bin/kavra" <<'STANDIN'
#!/bin/sh
[ "$1" = --list ] && printf '12\tfirst clip\n7\tsecond\n'
STANDIN
chmod +x "$scratch/bin/kavra"
export PATH="$scratch/bin:$PATH" HOME="$scratch" XDG_CONFIG_HOME="$scratch" XDG_DATA_HOME="$scratch"
failed=0
expect() {  # name, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %q\n  got:      %q\n' "$1" "$2" "$3"
        failed=1
    fi
}

bash_complete() {  # the words; the last is the one being completed
    bash --norc -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kavra; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$dir/kavra.bash" "$@"
}
expect "bash --li" $'--list\n--limit' "$(bash_complete kavra --li)"
expect "bash --copy" $'12\n7' "$(bash_complete kavra --copy '')"
expect "bash --print 1" '12' "$(bash_complete kavra --print 1)"
expect "bash --search" '' "$(bash_complete kavra --list --search '')"

fish_complete() {
    fish --no-config -c "source $dir/kavra.fish; complete -C '$1'"
}
expect "fish --li" $'--limit\tAt most N clips\n--list\tThe newest clips, one a line' "$(fish_complete 'kavra --li')"
expect "fish --copy" $'12\tfirst clip\n7\tsecond' "$(fish_complete 'kavra --copy ')"

zsh -n "$dir/_kavra" || { echo "FAIL zsh -n"; failed=1; }
exit $failed
