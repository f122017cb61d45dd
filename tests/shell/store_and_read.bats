#!/usr/bin/env bats
# The programs as a script uses them: separate processes, the cell between.

load ../lib/helpers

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
    done < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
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

# bats test_tags=root
@test "without SETBYTE_CELL the cell is setbyte-UID in /dev/shm, for each user, with /proc and without" {
    make_own_shm
    copy_programs_for_everyone
    unset SETBYTE_CELL
    # /proc as it is, or an empty file system in its place
    for proc in 'exec "$@"' 'mount -t tmpfs none /proc && exec "$@"'; do
        for uid in 0 "$OTHER_UID"; do
            rm -f "$SHM/setbyte-$uid"
            as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
            # made, stored again, read
            run with_own_shm unshare --mount sh -c "$proc" sh \
                "${as[@]}" sh -c '"$0" 42 && "$0" 77; "$1"' "$SETBYTE" "$GETBYTE"
            context="uid $uid, /proc by '$proc'"
            [ "$status" -eq 77 ] || { echo "$context: read $status: $output"; return 1; }
            [ "$(byte_in "$SHM/setbyte-$uid")" = 77 ] || { echo "$context: no cell"; return 1; }
            [ "$(stat -c '%u %a' "$SHM/setbyte-$uid")" = "$uid 600" ] || {
                echo "$context: $(stat -c '%u %a' "$SHM/setbyte-$uid")"; return 1; }
        done
    done
}

# bats test_tags=root
@test "the cell is setbyte-UID in /tmp only where /dev/shm is not a directory, never where it cannot be reached" {
    make_own_shm
    unset SETBYTE_CELL
    tmp="$BATS_TEST_TMPDIR/tmp"
    copy_programs_for_everyone /var/tmp   # not under the /tmp mounted over
    refused="value cell /dev/shm/setbyte-$OTHER_UID: Permission denied (set SETBYTE_CELL to name a cell of your own)"
    # the test's own /dev | its user | what the store and the read say, lines
    # joined by ";" | what the test's own /tmp holds afterwards
    cases=(
        ": > /dev/shm|0|setbyte 0;getbyte 78|setbyte-0 78"
        "chmod 700 /dev && mkdir -m 1777 /dev/shm|$OTHER_UID|setbyte: $refused;setbyte 1;getbyte: $refused;getbyte 255|"
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r dev uid expected left <<<"$case"
        rm -rf "$tmp"
        mkdir -m 1777 "$tmp"
        run timeout 10 unshare --mount --propagation private sh -c '
            mount -t tmpfs tmpfs /dev && eval "$0" && mount --bind "$1" /tmp && shift &&
                exec "$@"' "$dev" "$tmp" setpriv --reuid="$uid" --regid="$uid" --clear-groups \
            sh -c '"$0" 78 2>&1; echo "setbyte $?"; "$1" 2>&1; echo "getbyte $?"' "$SETBYTE" "$GETBYTE"
        [ "$(tr '\n' ';' <<<"$output")" = "$expected;" ] || { echo "$dev: $output"; return 1; }
        # shellcheck disable=SC2045 # the test's own files, whose names are plain
        held=$(cd "$tmp" && for file in $(ls -A); do echo "$file $(byte_in "$file")"; done)
        [ "$held" = "$left" ] || { echo "$dev: /tmp holds '$held'"; return 1; }
    done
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

# Writes the README's sh example whose code holds TEXT into FILE.
readme_example() { # TEXT FILE
    awk -v text="$1" '
        /^```sh$/ { block = ""; inside = 1; next }
        inside && /^```$/ { inside = 0; if (index(block, text)) { printf "%s", block; exit } }
        inside { block = block $0 "\n" }' "$BATS_TEST_DIRNAME/../../README.md" >"$2"
    [ -s "$2" ] || { echo "the README has no example with '$1'"; return 1; }
}

# The commands that the README's examples leave to the job, as programs
# that log their call, and the programs by name; HOME a new folder.
setup_job() {
    bin="$BATS_TEST_TMPDIR/bin"
    mkdir "$bin" "$BATS_TEST_TMPDIR/home"
    ln -s "$SETBYTE" "$bin/setbyte"
    ln -s "$GETBYTE" "$bin/getbyte"
    for command in deploy notify_team; do
        printf '#!/bin/sh\necho %s >>"$LOG"\n' "$command" >"$bin/$command"
    done
    # Steps log their number; at step $KILL_AT the job is killed mid-step.
    printf '#!/bin/sh\necho "$1" >>"$LOG"\n[ "$1" != "$KILL_AT" ] || kill -KILL "$PPID"\n' >"$bin/run_step"
    printf '#!/bin/sh\nexit "$TESTS_FAIL"\n' >"$bin/tests_passed"
    chmod +x "$bin"/*
    export HOME="$BATS_TEST_TMPDIR/home" PATH="$bin:$PATH"
    unset SETBYTE_CELL
}

# Runs the job in sh, with the environment given and a file-size limit of
# FSIZE blocks where that is set; `status` is its exit code, `output` the
# commands it ran, on one line. They log into a pipe, which no file-size
# limit stops.
run_job() { # SCRIPT VARIABLE=VALUE...
    local script=$1 log
    shift
    log=$(env "$@" LOG=/dev/fd/3 timeout 10 sh -c 'ulimit -f "${FSIZE:-unlimited}" && exec sh "$0"' \
              "$script" 3>&1 >/dev/null 2>"$BATS_TEST_TMPDIR/stderr"; echo "status $?")
    status=${log##*status }
    output=$(printf '%s' "${log%status *}" | tr '\n' ' ')
}

@test "the README's resume example, killed mid-way, goes on after the last step done" {
    setup_job
    readme_example .cache/nightly/progress "$BATS_TEST_TMPDIR/nightly.sh"
    cell="$HOME/.cache/nightly/progress"
    # status|steps run|KILL_AT, one run after the other, from no cell at all
    while IFS='|' read -r expected steps kill_at; do
        run_job "$BATS_TEST_TMPDIR/nightly.sh" KILL_AT="$kill_at"
        [ "$status" -eq "$expected" ] && [ "$output" = "$steps" ] ||
            { echo "KILL_AT=$kill_at: status $status, steps '$output', expected '$steps'"; return 1; }
    done <<'RUNS'
137|1 2 3 |3
137|3 4 |4
0|4 5 |
0|1 2 3 4 5 |
RUNS
    [ "$(byte_in "$cell")" = 0 ]
}

@test "the README's resume example does no step when its cell cannot be read or stored" {
    setup_job
    readme_example .cache/nightly/progress "$BATS_TEST_TMPDIR/nightly.sh"
    cell="$HOME/.cache/nightly/progress"
    mkdir -p "$cell"   # a folder: refused
    run_job "$BATS_TEST_TMPDIR/nightly.sh"
    [ "$status" -eq 1 ]
    [ -z "$output" ]
    grep -q "^getbyte: value cell $cell: " "$BATS_TEST_TMPDIR/stderr"
    rmdir "$cell"
    printf '\002' >"$cell"
    chmod 600 "$cell"
    # a file-size limit of 0: the cell can be read, not stored (nor can
    # the message be, which goes to a file here)
    run_job "$BATS_TEST_TMPDIR/nightly.sh" FSIZE=0
    [ "$status" -eq 1 ]
    [ -z "$output" ]
    [ "$(byte_in "$cell")" = 2 ]
}

@test "the README's examples run without HOME, as under env -i, in the home of the user's account" {
    setup_job
    # The account database's answer for this user, with the test's home.
    printf '#!/bin/sh\n[ "$1 $2" = "passwd %s" ] && echo "user:x:%s:%s::%s:/bin/sh"\n' \
        "$(id -u)" "$(id -u)" "$(id -g)" "$HOME" >"$bin/getent"
    chmod +x "$bin/getent"
    readme_example .cache/release-decision "$BATS_TEST_TMPDIR/decision.sh"
    readme_example .cache/nightly/progress "$BATS_TEST_TMPDIR/nightly.sh"
    run_job "$BATS_TEST_TMPDIR/decision.sh" -i PATH="$PATH" TESTS_FAIL=0
    [ "$status" -eq 0 ] && [ "$output" = "deploy " ] || { echo "status $status: $output"; cat "$BATS_TEST_TMPDIR/stderr"; return 1; }
    [ "$(byte_in "$HOME/.cache/release-decision")" = 1 ]
    run_job "$BATS_TEST_TMPDIR/nightly.sh" -i PATH="$PATH"
    [ "$status" -eq 0 ] && [ "$output" = "1 2 3 4 5 " ] || { echo "status $status: $output"; cat "$BATS_TEST_TMPDIR/stderr"; return 1; }
    [ "$(byte_in "$HOME/.cache/nightly/progress")" = 0 ]
}

@test "the README's decision example acts on the decision that its first step stored" {
    setup_job
    readme_example .cache/release-decision "$BATS_TEST_TMPDIR/decision.sh"
    run_job "$BATS_TEST_TMPDIR/decision.sh" TESTS_FAIL=0
    [ "$status" -eq 0 ] && [ "$output" = "deploy " ] || { echo "status $status: $output"; return 1; }
    run_job "$BATS_TEST_TMPDIR/decision.sh" TESTS_FAIL=1
    [ "$status" -eq 0 ] && [ "$output" = "notify_team " ] || { echo "status $status: $output"; return 1; }
    [ "$(byte_in "$HOME/.cache/release-decision")" = 2 ]
}
