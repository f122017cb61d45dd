#!/usr/bin/env bats
# The cell's directory may be writable by anyone, so whatever stands under
# the cell's name is checked before a byte of it is used.

load ../lib/helpers

# Runs both programs (through the command before them, if any) on the cell
# prepared by the test and checks that each refuses it with one line naming
# itself, the cell as `shown` (SETBYTE_CELL unless given) and `reason`.
expect_refused() {
    local reason=$1 shown=${2:-$SETBYTE_CELL}
    run --separate-stderr "${run_as[@]}" timeout 5 "$SETBYTE" 42
    [ "$status" -eq 1 ] || { echo "setbyte ended with $status: $stderr"; return 1; }
    [ -z "$output" ]
    [ "$stderr" = "setbyte: value cell $shown: $reason" ] || { echo "$stderr"; return 1; }
    run --separate-stderr "${run_as[@]}" timeout 5 "$GETBYTE"
    [ "$status" -eq 255 ] || { echo "getbyte ended with $status: $stderr"; return 1; }
    [ -z "$output" ]
    [ "$stderr" = "getbyte: value cell $shown: $reason" ] || { echo "$stderr"; return 1; }
}

# A file that must come out of the test unchanged. It is one byte long, as a
# cell may be, so that only the check under test keeps it safe.
make_victim() {
    victim=${1:-$BATS_TEST_TMPDIR/victim}
    printf 'P' > "$victim"
    chmod 600 "$victim"
}

victim_untouched() {
    [ "$(cat "$victim")" = "P" ] || { echo "$victim was changed"; return 1; }
}

@test "every cell of the refusal table is refused by both programs, and left as it was" {
    each_refusal_case expect_refused
}

@test "every cell of the refusal table is refused in a folder open to all too" {
    # Where others may rename, what stands under the name is looked at and
    # opened in another way.
    chmod 777 "$BATS_TEST_TMPDIR"
    each_refusal_case expect_refused
}

@test "a FIFO is never opened: a partner waiting at it keeps waiting" {
    # A reader waits for a writer to open the FIFO, and a writer for a reader.
    for side in reader writer; do
        export SETBYTE_CELL="$BATS_TEST_TMPDIR/$side"
        mkfifo -m 600 "$SETBYTE_CELL"
        if [ "$side" = reader ]; then
            start_partner cat "$SETBYTE_CELL"
        else
            start_partner sh -c 'echo x > "$0"' "$SETBYTE_CELL"
        fi
        sleep 0.2   # until the partner waits in its open
        expect_refused "is not a regular file"
        still_waiting "$partner" || { echo "the waiting $side was let through"; return 1; }
    done
}

@test "control characters, line separators and a backslash before an x in the name are shown escaped" {
    # a missing folder in printf's %b notation | as the refusal line shows it
    while IFS='|' read -r folder shown; do
        # shellcheck disable=SC2155 # printf of a literal folder name cannot fail
        export SETBYTE_CELL="$BATS_TEST_TMPDIR/$(printf '%b' "$folder")/cell"
        expect_refused "is in a directory that does not exist" "$BATS_TEST_TMPDIR/$shown/cell" ||
            return 1
    done <<'CASES'
new\nline\033[31m|new\x0Aline\x1B[31m
typed\\x0A|typed\x5Cx0A
back\\\nslash|back\\x0Aslash
line\xe2\x80\xa8para\xe2\x80\xa9|line\xE2\x80\xA8para\xE2\x80\xA9
CASES
}

# bats test_tags=root
@test "a cell that the user may not write, or not read, is refused by the program that needs to" {
    make_own_shm   # a directory that the other user can reach
    copy_programs_for_everyone
    export SETBYTE_CELL=/dev/shm/cell
    printf A > "$SHM/cell"
    chown "$OTHER_UID:$OTHER_UID" "$SHM/cell"
    chmod 400 "$SHM/cell"
    run --separate-stderr with_own_shm "${AS_OTHER_USER[@]}" "$SETBYTE" 42
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: Permission denied" ]
    run with_own_shm "${AS_OTHER_USER[@]}" "$GETBYTE"
    [ "$status" -eq 65 ]
    chmod 200 "$SHM/cell"
    run --separate-stderr with_own_shm "${AS_OTHER_USER[@]}" "$GETBYTE"
    [ "$status" -eq 255 ]
    [ "$stderr" = "getbyte: value cell $SETBYTE_CELL: Permission denied" ]
    [ "$(byte_in "$SHM/cell")" = 65 ]
}

# bats test_tags=root
@test "a default cell planted by another user is refused for its real reason, with a way out" {
    make_own_shm
    copy_programs_for_everyone
    unset SETBYTE_CELL
    run_as=(with_own_shm "${AS_OTHER_USER[@]}")
    cell=/dev/shm/setbyte-$OTHER_UID
    hint="(set SETBYTE_CELL to name a cell of your own)"
    # planted by root: a file, and a symbolic link to a file of the user's
    make_victim "$SHM/setbyte-$OTHER_UID"
    chmod 644 "$victim"
    expect_refused "is owned by another user $hint" "$cell"
    victim_untouched
    rm "$victim"
    make_victim "$SHM/victim"
    chown "$OTHER_UID" "$victim"
    ln -s /dev/shm/victim "$SHM/setbyte-$OTHER_UID"
    expect_refused "is a symbolic link $hint" "$cell"
    victim_untouched
}

# bats test_tags=root
@test "a cell on a read-only file system is refused by setbyte and still read by getbyte" {
    [ "$(id -u)" -eq 0 ] || skip "needs root to mount"
    mount_point="$BATS_TEST_TMPDIR/fs"
    mkdir "$mount_point"
    mount -t tmpfs tmpfs "$mount_point" || skip "cannot mount here"
    export SETBYTE_CELL="$mount_point/cell"
    "$SETBYTE" 33
    mount -o remount,ro "$mount_point"
    run --separate-stderr "$SETBYTE" 44
    ro_status=$status ro_stderr=$stderr
    run "$GETBYTE"
    umount "$mount_point"
    [ "$ro_status" -eq 1 ]
    [ "$ro_stderr" = "setbyte: value cell $SETBYTE_CELL: Read-only file system" ]
    [ "$status" -eq 33 ]
}

@test "a relative cell whose working directory was removed is in a directory that does not exist" {
    mkdir "$BATS_TEST_TMPDIR/gone"
    cd "$BATS_TEST_TMPDIR/gone"
    rmdir "$BATS_TEST_TMPDIR/gone"
    export SETBYTE_CELL=cell
    expect_refused "is in a directory that does not exist"
}

# bats test_tags=root
@test "a message queue is a kernel file: none is made, and an existing one is refused" {
    needs_root "to mount mqueue in a namespace of its own"
    queues="$BATS_TEST_TMPDIR/mqueue"
    mkdir "$queues"
    # Each run in an IPC namespace of its own, with its own message queues.
    in_queues() {
        unshare --ipc --mount sh -c 'mount -t mqueue none "$0" && touch "$0/queue" && exec "$@"' \
            "$queues" "$@"
    }
    in_queues true || skip "no private IPC and mount namespace here"
    run_as=(in_queues)
    export SETBYTE_CELL=$queues/queue
    expect_refused "is on a kernel file system"
    # a new cell, and what the folder holds then
    run --separate-stderr in_queues sh -c 'SETBYTE_CELL=$0/cell "$1" 42; ls "$0"' "$queues" "$SETBYTE"
    [ "$output" = queue ]
    [ "$stderr" = "setbyte: value cell $queues/cell: is on a kernel file system" ]
}

@test "with standard input, output or error closed, no message of the programs reaches a file" {
    load ../lib/closed_descriptors
    # shellcheck disable=SC2034 # read by closed_descriptors.bash
    CLOSED_RUNNER=(env PATH="$(dirname "$SETBYTE"):$PATH" sh -c)
    check_closed_descriptors
}

# bats test_tags=root
@test "a kernel file mounted over the cell's name in an ordinary folder is refused, and left as it was" {
    needs_mount_namespace
    # Each run in a UTS and mount namespace of its own, whose host name is
    # a file of /proc bind-mounted over the cell, of size 0 as a new cell is.
    in_mounts() {
        unshare --uts --mount --propagation private sh -c 'hostname before && touch "$0" &&
            mount --bind /proc/sys/kernel/hostname "$0" && "$@"; echo "host $(hostname)"' \
            "$SETBYTE_CELL" "$@"
    }
    in_mounts true >/dev/null 2>&1 || skip "no private UTS and mount namespace here"
    for program in setbyte getbyte; do
        path=$SETBYTE; [ "$program" = setbyte ] || path=$GETBYTE
        run --separate-stderr in_mounts "$path" 42
        [ "$output" = "host before" ] || { echo "$program: $output"; return 1; }
        [ "$stderr" = "$program: value cell $SETBYTE_CELL: is on a kernel file system" ] ||
            { echo "$program: $stderr"; return 1; }
    done
    [ ! -s "$SETBYTE_CELL" ]
}
