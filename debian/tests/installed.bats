#!/usr/bin/env bats
# The installed package as its users reach it: the commands on PATH, the
# builtins by the names that the manual gives, the manual through man.

setup() {
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/cell"
    # One line for each of the manual's lines, however long.
    export MANWIDTH=1000
}

@test "setbyte and getbyte on PATH are the package's, and share a cell" {
    [ "$(command -v setbyte)" = /usr/bin/setbyte ]
    [ "$(command -v getbyte)" = /usr/bin/getbyte ]
    setbyte 42
    run getbyte
    [ "$status" -eq 42 ]
}

@test "the bash builtins load from the path that the manual gives" {
    line=$(man -P cat setbyte 2>/dev/null | grep -o 'enable -f [^ ]* setbyte getbyte')
    [ "$line" = "enable -f /usr/lib/bash/setbyte setbyte getbyte" ] || { echo "$line"; return 1; }
    run bash --norc -c "$line; type -t setbyte getbyte; setbyte 43; getbyte"
    [ "$output" = "$(printf 'builtin\nbuiltin')" ] || { echo "$output"; return 1; }
    [ "$status" -eq 43 ]
}

@test "zsh loads the module by its name alone" {
    run zsh -f -c 'zmodload setbyte; print -r -- $builtins[setbyte] $builtins[getbyte]; setbyte 44; getbyte'
    [ "$output" = "defined defined" ] || { echo "$output"; return 1; }
    [ "$status" -eq 44 ]
}

@test "man finds both pages, of this version" {
    # The man pages carry the release's version, without the Debian revision.
    version=$(dpkg-query -f '${Version}' -W setbyte)
    version=${version%-*}
    for page in setbyte getbyte; do
        [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ]
        run man -P cat "$page"
        [ "$status" -eq 0 ]
        [[ "$output" == *"$page - "* ]] || { echo "$output"; return 1; }
        [[ "$output" == *"setbyte $version"* ]] || { echo "$output"; return 1; }
    done
}
