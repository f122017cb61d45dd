#!/usr/bin/env bats
# setbyte and getbyte as bash builtins: the programs' behaviour, inside the
# shell's own process, which must come out of every call as it went in.

load helpers
load ../lib/tmux

@test "both builtins load from one object, and help gives each one's usage text whole, in bash's style" {
    [ "$(type -t setbyte) $(type -t getbyte)" = "builtin builtin" ]
    for program in setbyte getbyte; do
        # "NAME: SYNOPSIS", then the description indented by four blanks
        expected=$(sed "1s/^/$program: /; 2,\$s/^/    /" "$BATS_TEST_DIRNAME/../../man/$program.usage")
        [ "$(help "$program")" = "$expected" ] || { diff <(help "$program") - <<<"$expected"; return 1; }
    done
}

@test "the words are read as one run of digits, as the program reads its arguments" {
    # the cell afterwards, starting from 123, and the words (after |)
    while IFS='|' read -r expected args; do
        setbyte 123
        eval "set -- $args"
        status=0
        setbyte "$@" >"$BATS_TEST_TMPDIR/out" 2>/dev/null || status=$?
        [ "$status" -eq 0 ] || { echo "status $status for: $args"; return 1; }
        [ ! -s "$BATS_TEST_TMPDIR/out" ] || { echo "output for: $args"; return 1; }
        builtin_value
        [ "$value" -eq "$expected" ] || { echo "$args: cell $value, expected $expected"; return 1; }
        [ "$(cell_value)" -eq "$expected" ] || { echo "$args: the program reads otherwise"; return 1; }
    done < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
}

@test "only the first 128 bytes after leading blanks are scanned, and no call sees the last one's words" {
    padding=$(printf 'x%.0s' {1..126})
    setbyte 200
    setbyte "${padding}7" 8   # the 8 is byte 129
    builtin_value; [ "$value" -eq 7 ]
    # Byte 129 is left over, the rest of a word or a word of its own; a call
    # without words must not see it (in a shell of its own, where nothing
    # reuses the freed words at once).
    run in_bash 'for tail in "$1" "$2 6"; do
            eval "setbyte $tail"; getbyte; echo $?; setbyte; getbyte; echo $?
        done' "${padding}x42" "${padding}x5"
    [ "$output" = "$(printf '%s\n' 4 4 5 5)" ] || { echo "$output"; return 1; }
    setbyte "$(printf ' %.0s' {1..300})" 42
    builtin_value; [ "$value" -eq 42 ]
}

@test "\$? is the byte for every value, read back by the program and stored by it" {
    for byte in $(seq 0 255); do
        setbyte "$byte"
        builtin_value
        [ "$value" -eq "$byte" ] || { echo "getbyte builtin: $value for $byte"; return 1; }
        [ "$(cell_value)" -eq "$byte" ] || { echo "getbyte program: wrong for $byte"; return 1; }
    done
    for byte in 0 1 127 128 200 254 255 42; do
        "$SETBYTE" "$byte"
        builtin_value
        [ "$value" -eq "$byte" ] || { echo "$value for $byte stored by the program"; return 1; }
    done
    value=0
    getbyte 99 --help || value=$?   # its words are not looked at
    [ "$value" -eq 42 ]
}

@test "a cell never written reads as 0 and getbyte creates nothing" {
    builtin_value
    [ "$value" -eq 0 ]
    [ ! -e "$SETBYTE_CELL" ]
}

@test "the report goes to the builtin's own standard error, as one plain line off a terminal" {
    setbyte 9
    { setbyte 99999 >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/report"; echo "status $?"; } \
        2>"$BATS_TEST_TMPDIR/shell-errors" >"$BATS_TEST_TMPDIR/status"
    [ "$(cat "$BATS_TEST_TMPDIR/status")" = "status 0" ]
    printf 'Error 6 at pgm-ctr: 356\n' | cmp - "$BATS_TEST_TMPDIR/report"
    [ ! -s "$BATS_TEST_TMPDIR/out" ]
    [ ! -s "$BATS_TEST_TMPDIR/shell-errors" ]
    builtin_value; [ "$value" -eq 9 ]
}

# Checks that both builtins refuse the cell for `reason` with the programs'
# own line and status, and without output.
expect_builtins_refuse() {
    local reason=$1 program expected status program_file
    for program in setbyte getbyte; do
        if [ "$program" = setbyte ]; then
            expected=1 program_file=$SETBYTE
        else
            expected=255 program_file=$GETBYTE
        fi
        status=0
        "$program" 42 >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || status=$?
        [ "$status" -eq "$expected" ] || { echo "$program returned $status"; return 1; }
        [ "$(cat "$BATS_TEST_TMPDIR/err")" = "$program: value cell $SETBYTE_CELL: $reason" ] ||
            { echo "$program: $(cat "$BATS_TEST_TMPDIR/err")"; return 1; }
        [ ! -s "$BATS_TEST_TMPDIR/out" ] || { echo "$program wrote output"; return 1; }
        run --separate-stderr timeout 5 "$program_file" 42
        [ "$stderr" = "$(cat "$BATS_TEST_TMPDIR/err")" ] || { echo "the program says $stderr"; return 1; }
    done
}

@test "a hostile cell is refused with the programs' own one-line message and status" {
    each_refusal_case expect_builtins_refuse
}

# bats test_tags=root
@test "a FIFO put under the name between the look and the open is never opened by the builtins" {
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    needs_root "for strace to trace the shell"
    expect_swapped_fifo_unopened \
        "bash --norc --noprofile -c 'enable -f \"\$0\" setbyte getbyte; setbyte 42' \"\$BUILTINS\"" \
        "bash --norc --noprofile -c 'enable -f \"\$0\" setbyte getbyte; getbyte' \"\$BUILTINS\""
}

@test "an error of the system reads in the same words from the builtins and the programs" {
    check_system_words
}

@test "a name is shown escaped by the builtins as by the programs" {
    check_escaped_name
}

# bats test_tags=root
@test "a default cell planted by someone else is refused with the way out, as by the program" {
    check_planted_default_cell
}

# bats test_tags=root
@test "a temporary SETBYTE_CELL names the cell for one call, and so does one that is not exported" {
    # In a /dev/shm of its own, where a missed variable would store instead.
    make_own_shm
    run with_own_shm bash --norc --noprofile -c '
        enable -f "$0" setbyte getbyte
        cell=$1/cell other=$1/other
        export SETBYTE_CELL=$cell
        setbyte 9
        SETBYTE_CELL=$other setbyte 5
        echo "temporary store: other $(SETBYTE_CELL=$other "$2"; echo $?), cell $(getbyte; echo $?)"
        SETBYTE_CELL=$other getbyte; echo "temporary read $?"
        export -n SETBYTE_CELL
        setbyte 6
        echo "unexported store: cell $(SETBYTE_CELL=$cell "$2"; echo $?)"
        SETBYTE_CELL=$other
        setbyte 7
        getbyte; echo "unexported read $?"
        SETBYTE_CELL= setbyte 8
        SETBYTE_CELL= getbyte; echo "empty: the default cell $?"' \
        "$BUILTINS" "$BATS_TEST_TMPDIR" "$GETBYTE"
    check_one_call_cells
}

@test "a broken pipe or the file size limit fails the call, not the shell" {
    run --separate-stderr in_bash '
        exec 4> >(:); wait $!
        setbyte 99999 2>&4; echo "broken pipe $?"
        exec 5> >(cat >&2)  # started before the limit, which it would inherit
        file_size_limit=$(ulimit -S -f)
        ulimit -S -f 0
        SETBYTE_CELL=$1/new setbyte 5 2>&5; status=$?
        ulimit -S -f "$file_size_limit"
        echo "size limit $status"
        exec 5>&-; wait $!
        # standard error a file that has reached a limit the cell is within
        head -c 2048 /dev/zero > "$1/full"
        ulimit -S -f 1
        setbyte 99999 2>>"$1/full"; echo "report past the limit $?"
        SETBYTE_CELL=$1/missing/cell setbyte 5 2>>"$1/full"; echo "refusal past the limit $?"
        setbyte 7; getbyte; echo "cell within the limit $?"' "$BATS_TEST_TMPDIR"
    check_write_failures_survived
}

@test "with standard error a socket closed at its other end, a message fails the call, not the shell" {
    check_socket_error_output_survived
}

@test "after 1,000 calls of every path the shell lives on with its descriptors, signals and memory" {
    run --separate-stderr in_bash '
        dir=$1
        ln -s "$dir/nowhere" "$dir/link"
        exec 4> >(:); wait $!
        trap "echo caught a SIGPIPE" PIPE
        trap -p > /dev/null  # bash catches more signals from then on
        # Each command 1,000 times, each time with the status given.
        calls() {
            local i=0 status
            while ((i++ < 1000)); do
                eval "$2"; status=$?
                ((status == $1)) || { echo "$2: status $status"; return 1; }
            done
        }
        every_path() {
            calls 0 "setbyte 42" &&
            calls 42 "getbyte" &&
            calls 0 "setbyte" &&
            calls 0 "setbyte 300" &&
            calls 0 "setbyte 99999 2>>\"\$dir/reports\"" &&
            calls 0 "setbyte 99999 2>&4" &&
            calls 1 "SETBYTE_CELL=\$dir/link setbyte 42 2>>\"\$dir/refusals\"" &&
            calls 255 "SETBYTE_CELL=\$dir/link getbyte 2>>\"\$dir/refusals\"" &&
            calls 0 "SETBYTE_CELL=\$dir/absent getbyte" &&
            ulimit -S -f 0 &&
            calls 1 "SETBYTE_CELL=\$dir/empty setbyte 42 2>/dev/null" &&
            ulimit -S -f "$file_size_limit"
        }
        # The signals as the kernel has them, not as bash remembers them.
        # Read by the shell itself: a child would see it blocking signals
        # around its fork and wait.
        # /proc/$$/status is taken in one read (mapfile): read seeks back
        # after each line, and the kernel then makes the file anew, whose
        # lines may have moved meanwhile.
        state() {
            local line lines descriptors=(/proc/$$/fd/*)
            echo "descriptors ${descriptors[*]##*/}"
            mapfile -t lines < /proc/$$/status
            for line in "${lines[@]}"; do
                case $line in SigIgn:* | SigCgt:* | SigBlk:*) echo "$line" ;; esac
            done
        }
        # The heap as the kernel has it, in kB, in $heap; read by the shell
        # itself, the same way each time, so that the read needs no more of it.
        heap() {
            local line lines
            mapfile -t lines < /proc/$$/status
            for line in "${lines[@]}"; do
                case $line in VmData:*) heap=${line//[^0-9]/} ;; esac
            done
        }
        export SETBYTE_CELL=$dir/cell
        file_size_limit=$(ulimit -S -f)
        state > "$dir/before"
        # The heap grows to what the paths need, by amounts and at moments
        # that the environment and the locale decide, and then stays as it
        # is: rounds until it has stayed the same for ten in a row (a leak
        # of even a few bytes a call outgrows any room left in it over ten),
        # or thirty in all. Its size after each round, one a line, read
        # before anything else the test does can grow the heap.
        rounds=0 same=0
        heap
        while ((same < 10 && rounds < 30)); do
            warm=$heap
            every_path || exit 1; ((++rounds))
            heap
            echo "$heap" >> "$dir/heap"
            if [ "$heap" = "$warm" ]; then ((++same)); else same=0; fi
        done
        state > "$dir/after"
        echo alive' "$BATS_TEST_TMPDIR"
    check_thousand_calls_survived
}

@test "the loadable installs to lib/bash, exports only the two builtins and is linked hardened" {
    # From a build tree, installed into a prefix of the test's own; else
    # the installed package's.
    loadable=$BUILTINS
    if [ -n "${BUILD_DIR:-}" ]; then
        prefix="$BATS_TEST_TMPDIR/prefix"
        cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
        loadable="$prefix/lib/bash/setbyte"
    fi
    [ "${loadable%/lib/bash/setbyte}" != "$loadable" ] || { echo "$loadable is not in lib/bash"; return 1; }
    run bash --norc -c 'enable -f "$0" setbyte getbyte && setbyte 31 && getbyte' "$loadable"
    [ "$status" -eq 31 ]
    expect_hardened_shared_object "$loadable" "getbyte_struct setbyte_struct "
}

# The terminal, as in tests/terminal/report.bats: a fresh 80x24 tmux, here
# running bash with the builtins loaded.

@test "on a terminal the report takes a row of its own, grey on black, cursor after it" {
    check_report_row
}

@test "on a terminal what follows the report has the terminal's own colours" {
    check_colours_after_report
}

@test "with standard input, output or error closed, no message of the builtins reaches a file" {
    load ../lib/closed_descriptors
    # shellcheck disable=SC2034 # read by closed_descriptors.bash
    CLOSED_RUNNER=("${BUILTIN_SHELL[@]}")
    check_closed_descriptors
}

@test "the cell's close cut short by a signal is a store and a read that succeed, as in the programs" {
    check_interrupted_close
}

# bats test_tags=root
@test "a SETBYTE_CELL declared in a function without a value means the default cell to the builtins" {
    check_cell_declared_in_function 9
}
