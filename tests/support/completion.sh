# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completions' cases, sourced after bash_completion and both
# programs' completion files (the build tree's or the installed ones).
#
# Outside readline, compopt has no completion to set options of.
compopt() { builtin compopt "$@" 2>/dev/null || true; }

# complete_line LINE: what the completion offers for the last word of LINE.
complete_line() {
    local line=$1 function
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

# check_completions DIR: the table, in an album made in DIR (slots 3 and 12
# hold a picture, slot 17's file is gone, a PNG beside them), the machine's
# ports stood in for by a parallel port and two serial devices. Prints each
# case that differs; false when one does.
check_completions() {
    local album=$1 status=0 line expected got
    mkdir -p "$album"
    (
        cd "$album" || exit 1
        /usr/bin/python3 -c "from PIL import Image; Image.new('L', (160, 144), 255).save('white.png')" &&
            pixor-album -q import white.png 3 && pixor-album -q import white.png 12 &&
            pixor-album -q import white.png 17 && rm GBPIC017.DAT
    ) || { echo "the album for the completions could not be made" >&2; return 1; }
    _pixor_parallel_ports() { echo /dev/parport0; }
    _pixor_serial_devices() { printf '%s\n' /dev/ttyACM0 /dev/serial/by-id/usb-board-if00; }
    local peers="bgb bgb: bgb:listen bgb:listen: capture: capture:/dev/serial/by-id/usb-board-if00"
    peers+=" capture:/dev/ttyACM0 exec: gameboy gameboy: none parport parport: parport:/dev/parport0"
    peers+=" printer-board: printer-board:/dev/serial/by-id/usb-board-if00 printer-board:/dev/ttyACM0 "
    while IFS='|' read -r line expected; do
        [ -z "$line" ] && continue
        got=$(cd "$album" && complete_line "$line")
        [ "$got" = "$expected" ] || { echo "completing '$line': '$got', not '$expected'" >&2; status=1; }
    done <<TABLE
pixor --he|--headless --help 
pixor --link |$peers
pixor --link c|capture: capture:/dev/serial/by-id/usb-board-if00 capture:/dev/ttyACM0 
pixor --link capture:wh|white.png 
pixor --link printer-board:/dev/tty|/dev/ttyACM0 
pixor --link par|parport parport: parport:/dev/parport0 
pixor --answers=|fixed printer 
pixor-album |camera capture gif import list png print rgb sheet 
pixor-album -|--directory --help --quiet --version -C -h -q 
pixor-album -q png --|--help --look --out --palette --paper --scale 
pixor-album camera x.sav --f|--face --frame 
pixor-album sheet --look |plain print 
pixor-album gif --paper=y|yellow 
pixor-album png --palette |dmg grey pocket screen 
pixor-album capture x.txt --palette=g|game grey 
pixor-album import --dither o|ordered 
pixor-album import x.png 3|3 30 31 32 33 34 35 36 37 38 39 
pixor-album png |12 3 all 
pixor-album gif |12 3 all 
pixor-album sheet 1|12 
pixor-album rgb 3 |12 3 white.png 
pixor-album print |12 3 white.png 
pixor-album print 1|12 
TABLE
    # Another directory's album, by -C or --directory.
    local from
    for from in "-C $album" "--directory $album"; do
        got=$(cd / && complete_line "pixor-album $from gif ")
        [ "$got" = "12 3 all " ] || { echo "completing 'gif' with $from: '$got'" >&2; status=1; }
    done
    return $status
}
