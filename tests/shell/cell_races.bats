#!/usr/bin/env bats
# The cell when something goes wrong at the worst moment: its name swapped
# between the look and the open, a store that fails or is killed half-way,
# another run that makes the cell meanwhile. strace holds the program after
# a system call for as long as the test needs, or makes a call fail, or
# kills the program there.

load ../lib/helpers

# Every case needs root.
# bats file_tags=root

prepare_cells_folder() {
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    needs_root "for strace to trace the programs"
    dir="$BATS_TEST_TMPDIR/cells"
    mkdir "$dir"
    export SETBYTE_CELL="$dir/cell"
}
setup_steps+=(prepare_cells_folder)

# run_traced with the injections made only at calls on the cell.
run_traced_at_cell() { # INJECTIONS PROGRAM ARGUMENTS...
    strace_with "$1"
    run --separate-stderr timeout 20 "${strace_command[@]}" -P "$SETBYTE_CELL" -- "${@:2}"
    injections_fired
}

# The only names in the cells' folder, on one line.
names_in_folder() {
    # shellcheck disable=SC2012 # the names are shown in a message, not parsed
    ls -A "$dir" | tr '\n' ' '
}

@test "a FIFO put under the name between the look and the open is never opened" {
    expect_swapped_fifo_unopened '"$SETBYTE" 42' '"$GETBYTE"'
}

@test "in a sticky folder of root's, another user's FIFO put under the name once the cell is gone may be opened, never used" {
    # /dev/shm's kind of folder, where the name is opened, not the file
    # looked at: a FIFO with a partner waiting at it, put there by another
    # user after the user's own cell was removed, is opened (the partner is
    # woken) and refused as replaced, with nothing written to it or read.
    chmod 1777 "$dir"
    # the program | its status | the partner waiting at the FIFO
    while IFS='|' read -r program expected waiting; do
        printf A > "$SETBYTE_CELL"
        chmod 600 "$SETBYTE_CELL"
        mkfifo -m 666 "$dir/fifo"
        chown "$OTHER_UID" "$dir/fifo"
        start_partner sh -c "$waiting" "$dir/fifo" "$BATS_TEST_TMPDIR/got"
        start_traced fstatfs:signal=SIGSTOP:when=1 "$program" 42
        wait_until_held
        rm "$SETBYTE_CELL"
        mv "$dir/fifo" "$SETBYTE_CELL"
        end_traced
        [ "$status" -eq "$expected" ] || { echo "$program: status $status"; return 1; }
        [ "$stderr" = "${program##*/}: value cell $SETBYTE_CELL: was replaced by another file as it was opened" ] ||
            { echo "$program: $stderr"; return 1; }
        wait "$partner" 2>/dev/null || true
        [ ! -s "$BATS_TEST_TMPDIR/got" ] || { echo "$program wrote $(cat "$BATS_TEST_TMPDIR/got")"; return 1; }
        rm -f "$SETBYTE_CELL" "$BATS_TEST_TMPDIR/got"
    done <<CASES
$SETBYTE|1|cat "\$0" > "\$1"
$GETBYTE|255|echo x > "\$0"
CASES
}

@test "a cell that changes between the look and the open is refused, and nothing is written" {
    # how the cell changes | the reasons that may be given (a folder made in
    # the file's place may get its inode number, and pass for the file looked at)
    while IFS='|' read -r change reasons; do
        for program in setbyte getbyte; do
            printf A > "$SETBYTE_CELL"
            printf P > "$dir/victim"
            chmod 600 "$SETBYTE_CELL" "$dir/victim"
            expected=1 path=$SETBYTE
            [ "$program" = setbyte ] || expected=255 path=$GETBYTE
            # held after the look, once it has asked for the folder's file system
            start_traced fstatfs:signal=SIGSTOP:when=1 "$path" 42
            wait_until_held
            eval "$change"
            end_traced
            [ "$status" -eq "$expected" ] || { echo "$change: $program ended with $status"; return 1; }
            reason=${stderr#"$program: value cell $SETBYTE_CELL: "}
            if [ "$reason" = "$stderr" ] || [[ "|$reasons|" != *"|$reason|"* ]]; then
                echo "$change: $stderr"
                return 1
            fi
            [ "$(cat "$dir"/* 2>/dev/null | tr -d AP)" = "" ] || { echo "$change: a file was written"; return 1; }
            rm -rf "${dir:?}"/*
        done
    done <<'CASES'
mv -f "$dir/victim" "$SETBYTE_CELL"|was replaced by another file as it was opened
ln -f "$SETBYTE_CELL" "$dir/victim"|has more than one link
chmod 666 "$SETBYTE_CELL"|is writable by group or others
ln -sf "$dir/victim" "$SETBYTE_CELL"|is a symbolic link
rm "$SETBYTE_CELL"; mkdir "$SETBYTE_CELL"|is not a regular file|was replaced by another file as it was opened
CASES
}

@test "a first store that fails removes nothing of another run's store" {
    # The first store's write fails and the store is held there; another
    # store runs meanwhile.
    start_traced pwrite64:error=EFBIG:signal=SIGSTOP:when=1 "$SETBYTE" 42
    wait_until_held
    "$SETBYTE" 9
    end_traced
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: File too large" ]
    [ "$(cell_value)" -eq 9 ]
}

@test "a first store that fails or is killed leaves nothing, whatever the umask" {
    # where it fails | its status | its message (none when killed)
    while IFS='|' read -r injection expected words; do
        umask 0277
        run_traced "$injection" "$SETBYTE" 42
        umask 0022
        [ "$status" -eq "$expected" ] || { echo "$injection: status $status"; return 1; }
        message=${words:+"setbyte: value cell $SETBYTE_CELL: $words"}
        [ "$stderr" = "$message" ] || { echo "$injection: $stderr"; return 1; }
        [ -z "$(names_in_folder)" ] || { echo "$injection left: $(names_in_folder)"; return 1; }
    done <<'CASES'
pwrite64:error=EFBIG|1|File too large
fchmod:error=EIO|1|Input/output error
fstat:error=EIO:when=2|1|Input/output error
linkat:error=ENOSPC|1|No space left on device
pwrite64:signal=SIGKILL|137|
fchmod:signal=SIGKILL|137|
linkat:signal=SIGKILL|137|
CASES
    run "$GETBYTE"
    [ "$status" -eq 0 ]
    [ -z "$output" ]
    (umask 0277 && "$SETBYTE" 7)
    [ "$(stat -c '%a %s' "$SETBYTE_CELL")" = "600 1" ]
    [ "$(cell_value)" -eq 7 ]
}

@test "where no unnamed file can be made, a first store that fails leaves nothing, and one killed at most an empty cell, whatever the umask" {
    # where it fails or is killed | its status | what it may leave
    while IFS='|' read -r injection expected left; do
        for mask in 0022 0277 0377 0777; do
            umask "$mask"
            run_traced "openat:error=EOPNOTSUPP:when=2 $injection" "$SETBYTE" 42
            umask 0022
            [ "$status" -eq "$expected" ] || { echo "$injection, umask $mask: status $status: $stderr"; return 1; }
            # (the status shows that the injection fired)
            [ -n "$(names_in_folder)" ] || continue
            [ "$(names_in_folder)$(stat -c '%a %s' "$SETBYTE_CELL")" = "$left" ] ||
                { echo "$injection, umask $mask left: $(names_in_folder)$(stat -c '%a %s' "$SETBYTE_CELL")"; return 1; }
            run "$GETBYTE"
            [ "$status" -eq 0 ] || { echo "$injection, umask $mask: read $status"; return 1; }
            (umask "$mask"; "$SETBYTE" 7) || { echo "$injection, umask $mask: the next store failed"; return 1; }
            [ "$(stat -c '%a %s %h' "$SETBYTE_CELL")" = "600 1 1" ]
            [ "$(cell_value)" -eq 7 ]
            rm "$SETBYTE_CELL"
        done
    done <<'CASES'
pwrite64:error=EFBIG|1|
fchmod:error=EIO|1|
fstat:error=EIO:when=2|1|
fchmod:signal=SIGKILL|137|cell 600 0
pwrite64:signal=SIGKILL|137|cell 600 0
CASES
}

@test "an unnamed file refused as unknown here makes the cell under its name; refused otherwise, the store fails" {
    # O_TMPFILE's error | the store's status | its line | what the folder holds then
    while IFS='|' read -r error expected words left; do
        run_traced "openat:error=$error:when=2" "$SETBYTE" 42
        [ "$status:$stderr" = "$expected:${words:+setbyte: value cell $SETBYTE_CELL: $words}" ] ||
            { echo "$error: $status $stderr"; return 1; }
        [ "$(names_in_folder)" = "$left" ] || { echo "$error left: $(names_in_folder)"; return 1; }
        rm -f "$SETBYTE_CELL"
    done <<'CASES'
EOPNOTSUPP|0||cell 
EISDIR|0||cell 
EACCES|1|Permission denied|
CASES
}

@test "a first store that finds the cell made meanwhile stores into that cell, not over it" {
    # how the new cell is made | what holds it before it is named
    while IFS='|' read -r way injections; do
        start_traced "$injections" "$SETBYTE" 42
        wait_until_held
        "$SETBYTE" 9
        made=$(stat -c %i "$SETBYTE_CELL")
        end_traced
        [ "$status" -eq 0 ] || { echo "$way: status $status: $stderr"; return 1; }
        [ "$(cell_value)" -eq 42 ] || { echo "$way: the store went elsewhere"; return 1; }
        [ "$(stat -c '%i %h' "$SETBYTE_CELL")" = "$made 1" ] || { echo "$way: replaced"; return 1; }
        [ "$(names_in_folder)" = "cell " ] || { echo "$way left: $(names_in_folder)"; return 1; }
        rm "$SETBYTE_CELL"
    done <<'CASES'
an unnamed file|pwrite64:signal=SIGSTOP:when=1
a file made under the name|openat:error=EOPNOTSUPP:when=2:signal=SIGSTOP
CASES
}

@test "a cell made under its name never opens a FIFO put there since the look" {
    # no unnamed file here: held in the try to make one, while a FIFO with a
    # reader waiting at it is put under the name
    mkfifo -m 600 "$dir/fifo"
    start_partner cat "$dir/fifo"
    start_traced openat:error=EOPNOTSUPP:when=2:signal=SIGSTOP "$SETBYTE" 42
    wait_until_held
    mv "$dir/fifo" "$SETBYTE_CELL"
    end_traced
    still_waiting "$partner" || { echo "the waiting reader was let through"; return 1; }
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: is not a regular file" ]
}

@test "a store that finds the cell made and removed by others at every try says so" {
    run_traced linkat:error=EEXIST "$SETBYTE" 42
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: was made and removed by others at every try" ]
    [ "$(grep -c '^[0-9]* *linkat(' "$BATS_TEST_TMPDIR/trace")" -eq 3 ]
    [ -z "$(names_in_folder)" ]
}

@test "a new cell on a file system that refuses modes keeps the mode it was made with" {
    # vfat refuses fchmod with EPERM, when it is not mounted with "quiet";
    # a FUSE file system without chmod with ENOSYS or EOPNOTSUPP
    for error in EPERM ENOSYS EOPNOTSUPP; do
        run_traced "fchmod:error=$error" "$SETBYTE" 42
        [ "$status" -eq 0 ] || { echo "$error: status $status: $stderr"; return 1; }
        [ -z "$stderr" ]
        [ "$(stat -c '%a %s' "$SETBYTE_CELL")" = "600 1" ]
        [ "$(cell_value)" -eq 42 ]
        rm "$SETBYTE_CELL"
    done
}

# Whether the last traced run had a close fail as injected, once.
close_failed_once() {
    [ "$(grep -c '^[0-9]* *close(.*(INJECTED)$' "$BATS_TEST_TMPDIR/trace")" -eq 1 ]
}

@test "a close that fails after the write says the value may have been stored; one cut short by a signal succeeds" {
    # the error of the cell's close | the status of a store | the line
    while IFS='|' read -r error expected words; do
        # a new cell: the folder's close, then the cell's
        run_traced "close:error=$error:when=2" "$SETBYTE" 42
        [ "$status:$stderr" = "$expected:${words:+setbyte: value cell $SETBYTE_CELL: $words}" ] ||
            { echo "$error, new: $status $stderr"; return 1; }
        close_failed_once || { echo "$error, new: not injected"; return 1; }
        run_traced_at_cell "close:error=$error" "$SETBYTE" 42
        [ "$status:$stderr" = "$expected:${words:+setbyte: value cell $SETBYTE_CELL: $words}" ] ||
            { echo "$error, existing: $status $stderr"; return 1; }
        close_failed_once || { echo "$error, existing: not injected"; return 1; }
        run_traced_at_cell "close:error=$error" "$GETBYTE"
        [ "$status:$stderr" = "$([ "$expected" -eq 0 ] && echo 42: ||
            echo "255:getbyte: value cell $SETBYTE_CELL: ${words%%,*}")" ] || { echo "$error, read: $status $stderr"; return 1; }
        close_failed_once || { echo "$error, read: not injected"; return 1; }
        rm "$SETBYTE_CELL"
    done <<'CASES'
EIO|1|Input/output error, after the value was written: it may have been stored
EINTR|0|
CASES
}

@test "a file mounted over the name between the look and the open is refused, though its inode number is the cell's" {
    needs_mount_namespace
    one="$BATS_TEST_TMPDIR/one" two="$BATS_TEST_TMPDIR/two"
    mkdir "$one" "$two"
    export SETBYTE_CELL=$one/cell
    # In a mount namespace of the run's own, two new tmpfs, whose first
    # files have one inode number.
    strace_with fstatfs:signal=SIGSTOP:when=1
    strace_command=(unshare --mount --propagation private sh -c '
        one=$1 two=$2; shift 2
        mount -t tmpfs -o mode=755 none "$one" && mount -t tmpfs none "$two" || exit 97
        printf A > "$one/cell" && printf B > "$two/other" && chmod 600 "$one/cell" "$two/other"
        [ "$(stat -c %i "$one/cell")" = "$(stat -c %i "$two/other")" ] || exit 98
        exec "$@"' sh "$one" "$two" "${strace_command[@]}")
    # held after the look, once it has asked for the folder's file system
    start_strace_command "$SETBYTE" 42
    wait_until_held || { end_traced; [ "$status" -lt 97 ] || skip "no two tmpfs with one inode number here"; return 1; }
    nsenter -t "$held" -m -r mount --bind "$two/other" "$one/cell"  # its root too: a chroot's
    end_traced
    [ "$status" -eq 1 ]
    [ "$stderr" = "setbyte: value cell $SETBYTE_CELL: was replaced by another file as it was opened" ]
}
