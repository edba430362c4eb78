# fish completion for kavra

# The running Kavra's newest clips, ID and first line; nothing when none runs.
function __kavra_clips
    kavra --list --limit 50 2>/dev/null
end

complete -c kavra -f
complete -c kavra -s h -l help -d 'Print the usage and exit'
complete -c kavra -l version -d 'Print the version and exit'
complete -c kavra -l toggle-sidebar -d 'Open the sidebar as the hot key does, or close it'
complete -c kavra -l show-sidebar -d 'Open the sidebar'
complete -c kavra -l show -d 'Show the main window'
complete -c kavra -l settings -d 'Open the Settings window'
complete -c kavra -l quit -d 'Quit Kavra and wait until it has ended'
complete -c kavra -l list -d 'The newest clips, one a line'
complete -c kavra -l limit -x -d 'At most N clips'
complete -c kavra -l search -x -d 'Only the clips the search field finds'
complete -c kavra -l json -d 'One JSON array instead of lines'
complete -c kavra -l print -x -k -a '(__kavra_clips)' -d 'Write the clip\'s whole text to standard output'
complete -c kavra -l copy -x -k -a '(__kavra_clips)' -d 'Put the clip on the clipboard'
