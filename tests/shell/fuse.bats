#!/usr/bin/env bats
# The cell on a FUSE file system (bindfs, as sshfs or rclone mounts would
# be), which can make no unnamed file and cannot rename without replacing,
# and whose attributes are cached for about a second. The mount is in a
# mount namespace of bindfs's own; each command enters it.

load ../lib/helpers

# Every case needs root.
# bats file_tags=root

mount_fuse() {
    needs_root "to mount in a namespace of its own"
    command -v bindfs >/dev/null || skip "needs bindfs (Debian: bindfs and fuse3)"
    [ -c /dev/fuse ] || skip "no /dev/fuse here"
    backing="$BATS_TEST_TMPDIR/backing" dir="$BATS_TEST_TMPDIR/fuse"
    mkdir "$backing" "$dir"
    mount_bindfs
    export SETBYTE_CELL="$dir/cell"
}

# Mounts $backing on $dir with bindfs's OPTIONS, in place of a mount before.
# bindfs in the foreground is the namespace's only process: ending it
# (end_partners, in teardown) unmounts and ends the namespace.
mount_bindfs() { # OPTIONS...
    # shellcheck disable=SC2015 # a bindfs already gone is no failure
    if [ -n "${fuse:-}" ]; then kill "$fuse" && wait "$fuse" || true; fi
    unshare --mount --propagation private bindfs -f "$@" "$backing" "$dir" \
        </dev/null >/dev/null 2>&1 &
    fuse=$!
    partners+=("$fuse")
    for _ in $(seq 100); do
        on_fuse findmnt -n -t fuse "$dir" >/dev/null 2>&1 && return 0
        kill -0 "$fuse" 2>/dev/null || skip "cannot mount FUSE here"
        sleep 0.05
    done
    skip "cannot mount FUSE here"
}
setup_steps+=(mount_fuse)

# Runs a command where the FUSE file system is mounted. Entering a mount
# namespace also moves a command to that namespace's root, which is not
# this test's in a chroot: -r and -w keep the test's root and folder.
on_fuse() {
    nsenter -t "$fuse" -m -r -w"$PWD" "$@"
}

# The same without /proc.
on_fuse_without_proc() {
    on_fuse unshare --mount sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "$@"
}

# The only names in the cells' folder, on one line.
names_in_folder() {
    # shellcheck disable=SC2012 # the names are shown in a message, not parsed
    ls -A "$backing" | tr '\n' ' '
}

# Runs a program under strace with INJECTIONS on the FUSE file system,
# giving $status and $stderr; fails where an injection never fired.
run_traced_on_fuse() { # INJECTIONS PROGRAM ARGUMENTS...
    strace_with "$1"
    run --separate-stderr timeout 20 nsenter -t "$fuse" -m -r -w"$PWD" "${strace_command[@]}" -- "${@:2}"
    injections_fired
}

@test "first stores racing on FUSE leave a cell that each of them and every later run takes" {
    messages="$BATS_TEST_TMPDIR/messages"
    for round in $(seq 30); do
        export SETBYTE_CELL="$dir/cell-$round"
        on_fuse sh -c 'for i in 1 2 3 4 5 6; do "$0" "$i" & done; wait; "$0" 9 && "$1"; echo "read $?"' \
            "$SETBYTE" "$GETBYTE" >> "$messages" 2>&1
    done
    [ "$(sort -u "$messages")" = "read 9" ] || { sort "$messages" | uniq -c; return 1; }
    [ "$(stat -c '%h %s %a' "$backing"/cell-* | sort -u)" = "1 1 600" ]
}

@test "a first store on FUSE killed at any step leaves at most an empty cell, which the next store fills" {
    # where it is killed: each call that makes a new cell here
    for injection in openat:when=3 umask:when=2 fchmod fstat:when=2 pwrite64; do
        for mask in 0022 0277; do
            (umask "$mask"; run_traced_on_fuse "$injection:signal=SIGKILL" "$SETBYTE" 42 &&
                [ "$status" -eq 137 ]) || { echo "$injection: not killed there"; return 1; }
            case $(names_in_folder) in '' | 'cell ') ;; *)
                echo "$injection left: $(names_in_folder)"; return 1 ;;
            esac
            run on_fuse "$GETBYTE"
            [ "$status" -eq 0 ] || { echo "$injection: read $status"; return 1; }
            run --separate-stderr on_fuse sh -c 'umask "$0"; exec "$1" 7' "$mask" "$SETBYTE"
            [ "$status" -eq 0 ] || { echo "$injection, umask $mask: the next store: $stderr"; return 1; }
            run on_fuse "$GETBYTE"
            [ "$status" -eq 7 ] || { echo "$injection: read $status after the next store"; return 1; }
            [ "$(stat -c '%h %s %a' "$backing/cell")" = "1 1 600" ] ||
                { echo "$injection, umask $mask: $(stat -c '%h %s %a' "$backing/cell")"; return 1; }
            rm "$backing/cell"
        done
    done
}

@test "on FUSE, a first store whose new cell is not fit to serve is refused and leaves nothing" {
    # bindfs's options | the reason
    while IFS='|' read -r options reason; do
        # shellcheck disable=SC2086 # the options are words
        mount_bindfs $options
        run --separate-stderr on_fuse "$SETBYTE" 42
        [ "$status" -eq 1 ] || { echo "$options: status $status"; return 1; }
        [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: $reason" ] || { echo "$options: $stderr"; return 1; }
        [ -z "$(names_in_folder)" ] || { echo "$options left: $(names_in_folder)"; return 1; }
    done <<CASES
--force-user=$OTHER_UID|is owned by another user
--perms=a+rw|is writable by group or others
--chmod-ignore --create-with-perms=0666|is writable by group or others
CASES
}

@test "on FUSE without chmod, a first store keeps the mode that the file system gives" {
    for error in ENOSYS EOPNOTSUPP; do
        run_traced_on_fuse "fchmod:error=$error" "$SETBYTE" 42
        [ "$status" -eq 0 ] || { echo "$error: status $status: $stderr"; return 1; }
        [ "$(byte_in "$backing/cell")" = 42 ] || { echo "$error: $(byte_in "$backing/cell")"; return 1; }
        rm "$backing/cell"
    done
}

@test "on FUSE, in a folder open to all, a first store that nobody disturbs makes the cell, which is read and stored again" {
    chmod 777 "$backing"
    run --separate-stderr on_fuse "$SETBYTE" 42
    [ "$status:$stderr" = 0: ] || { echo "status $status: $stderr"; return 1; }
    [ "$(names_in_folder):$(byte_in "$backing/cell")" = "cell :42" ] ||
        { echo "left: $(names_in_folder)"; return 1; }
    on_fuse "$SETBYTE" 43
    run on_fuse "$GETBYTE"
    [ "$status" -eq 43 ]
}

@test "on FUSE, in a folder open to all, a store whose new cell is swapped for another's file ends with 1" {
    chmod 777 "$backing"
    # held once it has written the new cell's byte, before it looks at the
    # name again, while another user of the mount puts a file of theirs
    # under the name of whatever the store has made
    strace_with pwrite64:signal=SIGSTOP:when=1
    strace_command=(nsenter -t "$fuse" -m -r -w"$PWD" "${strace_command[@]}")
    start_strace_command "$SETBYTE" 42
    wait_until_held
    made=$(ls -A "$backing")
    on_fuse sh -c 'mv "$0/$1" "$0/taken" && printf A > "$0/$1" && chown "$2" "$0/$1"' \
        "$dir" "$made" "$OTHER_UID"
    end_traced
    [ "$status" -eq 1 ] || { echo "status $status, the cell: $(stat -c '%u' "$backing/cell")"; return 1; }
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: was replaced by another file as it was opened" ]
}

@test "without /proc, a first store on FUSE in a folder that others may write is refused" {
    chmod 777 "$backing"
    on_fuse_without_proc true || skip "no private mount namespace here"
    run --separate-stderr on_fuse_without_proc "$SETBYTE" 42
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: is in a directory that others may write, and /proc is not mounted" ]
    [ -z "$(names_in_folder)" ]
    run on_fuse_without_proc "$GETBYTE"
    [ "$status" -eq 0 ]
}

@test "without /proc, in a folder of the user's own on FUSE, a new cell is made, read and stored again" {
    on_fuse_without_proc true || skip "no private mount namespace here"
    on_fuse_without_proc "$SETBYTE" 42
    run on_fuse_without_proc "$GETBYTE"
    [ "$status" -eq 42 ]
    on_fuse_without_proc "$SETBYTE" 43
    [ "$(byte_in "$backing/cell")" = 43 ]
    [ "$(names_in_folder)" = "cell " ]
}
