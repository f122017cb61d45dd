#!/usr/bin/env bats
# The programs as a script uses them: separate processes, the cell between.

load helpers

@test "a stored value is read back by later runs, and each store replaces the last" {
    run "$SETBYTE" 42
    [ "$status" -eq 0 ]
    [ -z "$output" ]
    run "$GETBYTE"
    [ "$status" -eq 42 ]
    [ -z "$output" ]
    run "$GETBYTE"
    [ "$status" -eq 42 ]
    "$SETBYTE" 7
    run "$GETBYTE"; [ "$status" -eq 7 ]
}

@test "the arguments are read as one run of digits; only 0 to 255 is stored" {
    # arguments (separated by |) and the cell afterwards, starting from 123
    while IFS='|' read -r expected args; do
        "$SETBYTE" 123
        eval "set -- $args"
        run --separate-stderr "$SETBYTE" "$@"
        [ "$status" -eq 0 ] || { echo "exit $status for: $args"; return 1; }
        [ -z "$output" ] || { echo "output for: $args"; return 1; }
        actual=$(cell_value)
        [ "$actual" -eq "$expected" ] || { echo "$args: cell $actual, expected $expected"; return 1; }
    done < "$BATS_TEST_DIRNAME/tail_cases.txt"
}

@test "a value above 32767 reports error 6 on standard error, stores nothing, ends with 0" {
    "$SETBYTE" 9
    for tail in 32768 99999 65536 "$(printf '9%.0s' {1..200})"; do
        run --separate-stderr "$SETBYTE" "$tail"
        [ "$status" -eq 0 ]
        [ -z "$output" ]
        [ "$stderr" = "Error 6 at pgm-ctr: 356" ]
        [ "$(cell_value)" -eq 9 ]
    done
}

@test "standard output redirected to a file stays empty while the report shows" {
    run --separate-stderr sh -c '"$0" 99999 > "$1"' "$SETBYTE" "$BATS_TEST_TMPDIR/out"
    [ "$stderr" = "Error 6 at pgm-ctr: 356" ]
    [ ! -s "$BATS_TEST_TMPDIR/out" ]
}

@test "a long command line is scanned only through its first 128 bytes after leading blanks" {
    padding=$(printf 'x%.0s' {1..126})
    "$SETBYTE" 200
    "$SETBYTE" "${padding}7" 8   # the 8 is byte 129
    [ "$(cell_value)" -eq 7 ]
    blanks=$(printf ' %.0s' {1..300})
    "$SETBYTE" "$blanks" 42
    [ "$(cell_value)" -eq 42 ]
    # Only spaces are leading blanks: the tab is byte 1, so the 5 is byte 129.
    "$SETBYTE" "$(printf '\t')${padding}x5"
    [ "$(cell_value)" -eq 42 ]
}

@test "getbyte ignores its arguments" {
    "$SETBYTE" 5
    for args in 99 --help; do
        run "$GETBYTE" "$args"
        [ "$status" -eq 5 ] || { echo "getbyte $args ended with $status"; return 1; }
        [ -z "$output" ] || { echo "getbyte $args wrote: $output"; return 1; }
    done
}

@test "a cell that does not exist yet, or is empty, reads as 0 and getbyte creates nothing" {
    run "$GETBYTE"
    [ "$status" -eq 0 ]
    [ -z "$output" ]
    [ ! -e "$SETBYTE_CELL" ]
    : > "$SETBYTE_CELL"
    chmod 600 "$SETBYTE_CELL"
    run "$GETBYTE"
    [ "$status" -eq 0 ]
    [ -z "$output" ]
}

@test "a new cell is a one-byte file of mode 0600 whatever the umask, then written in place" {
    for mask in 000 022 0277 0777; do
        rm -f "$SETBYTE_CELL"
        (umask "$mask"; "$SETBYTE" 65)
        [ "$(stat -c '%a %s' "$SETBYTE_CELL")" = "600 1" ] || {
            echo "umask $mask: $(stat -c '%a %s' "$SETBYTE_CELL")"; return 1; }
        inode=$(stat -c %i "$SETBYTE_CELL")
        (umask "$mask"; "$SETBYTE" 66) || { echo "umask $mask: second store failed"; return 1; }
        actual=$(umask "$mask"; cell_value)
        [ "$actual" -eq 66 ] || { echo "umask $mask: read $actual"; return 1; }
        [ "$(stat -c '%i %s' "$SETBYTE_CELL")" = "$inode 1" ] || {
            echo "umask $mask: the cell was replaced or grew"; return 1; }
    done
}

@test "without SETBYTE_CELL the cell is setbyte-UID in /dev/shm" {
    make_own_shm
    copy_programs_for_everyone
    unset SETBYTE_CELL
    for uid in 0 "$OTHER_UID"; do
        as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
        with_own_shm "${as[@]}" "$SETBYTE" 77
        [ "$(byte_in "$SHM/setbyte-$uid")" = 77 ] || { echo "uid $uid: no cell"; return 1; }
        [ "$(stat -c '%u %a' "$SHM/setbyte-$uid")" = "$uid 600" ]
        run with_own_shm "${as[@]}" "$GETBYTE"
        [ "$status" -eq 77 ] || { echo "uid $uid: read $status"; return 1; }
    done
}

@test "where /dev/shm is not a directory the cell is setbyte-UID in /tmp" {
    make_own_shm
    unset SETBYTE_CELL
    tmp="$BATS_TEST_TMPDIR/tmp"
    mkdir -m 1777 "$tmp"
    copy_programs_for_everyone /var/tmp   # not under the /tmp mounted over
    # a /dev of its own whose shm is a plain file, and the test's own /tmp
    run unshare --mount --propagation private sh -c '
        mount -t tmpfs tmpfs /dev && : > /dev/shm && mount --bind "$0" /tmp &&
            "$1" 78 && "$2"; echo "getbyte $?"' "$tmp" "$SETBYTE" "$GETBYTE"
    [ "$output" = "getbyte 78" ] || { echo "$output"; return 1; }
    [ "$(byte_in "$tmp/setbyte-0")" = 78 ]
}

@test "a failed write ends each program with its own status, never through a signal" {
    "$SETBYTE" 9
    mkdir "$BATS_TEST_TMPDIR/directory"
    # standard error on a pipe whose reader has gone: a refused cell, and
    # the error report
    while IFS='|' read -r expected program value cell; do
        export SETBYTE_CELL="$BATS_TEST_TMPDIR/$cell"
        run bash -c 'exec 2> >(exit 0); wait $!; "$0" $1' "$program" "$value"
        [ "$status" -eq "$expected" ] || { echo "$program $value on $cell: $status"; return 1; }
    done <<CASES
255|$GETBYTE||directory
1|$SETBYTE|5|directory
0|$SETBYTE|99999|cell
CASES
    # a file-size limit of 0: the byte cannot be written
    for cell in cell new; do
        export SETBYTE_CELL="$BATS_TEST_TMPDIR/$cell"
        run bash -c 'ulimit -f 0; exec "$0" 5 2>&1' "$SETBYTE"
        [ "$status" -eq 1 ] || { echo "$cell: setbyte ended with $status"; return 1; }
        [ "$output" = "setbyte: value cell $SETBYTE_CELL: File too large" ]
    done
    [ ! -e "$BATS_TEST_TMPDIR/new" ] || { echo "a new cell was left behind"; return 1; }
    [ "$(byte_in "$BATS_TEST_TMPDIR/cell")" = 9 ]
}

@test "a script in sh and in bash branches on getbyte" {
    for shell in sh bash; do
        run "$shell" "$BATS_TEST_DIRNAME/choose-step.sh" "$SETBYTE" "$GETBYTE"
        [ "$status" -eq 0 ]
        [ "$output" = "$(printf 'deploy\nskip\nrollback\nunknown 17')" ] || {
            echo "$shell: $output"; return 1; }
    done
}
