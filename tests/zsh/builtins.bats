#!/usr/bin/env bats
# setbyte and getbyte as zsh builtins, from the module: the programs'
# behaviour, inside the shell's own process, which must come out of every
# call as it went in.

load helpers
load ../lib/tmux

@test "zmodload setbyte adds both builtins, zmodload -u takes both away, and loading again works" {
    run in_zsh '
        print -r -- "loaded ${builtins[setbyte]} ${builtins[getbyte]}"
        setbyte 17; getbyte; print "read $?"
        zmodload -u setbyte || exit 1
        zmodload -e setbyte; print "unloaded: module $?, builtins ${+builtins[setbyte]}${+builtins[getbyte]}"
        zmodload setbyte || exit 1
        setbyte 18; getbyte; print "loaded again $?"'
    [ "$status" -eq 0 ]
    [ "$output" = "$(printf '%s\n' 'loaded defined defined' 'read 17' \
        'unloaded: module 1, builtins 00' 'loaded again 18')" ] || { echo "$output"; return 1; }
}

@test "the words are read as one run of digits, as the program reads its arguments" {
    # Each case of the table, started from 123: the builtin's status, output
    # and cell, and the cell as the program reads it. Only a mismatch prints.
    run in_zsh '
        out=$1
        while IFS="|" read -r expected words; do
            setbyte 123
            eval "set -- $words"
            setbyte "$@" > $out 2>/dev/null; stored=$?
            getbyte; value=$?
            $GETBYTE; program_value=$?
            [[ $stored == 0 && ! -s $out && $value == $expected && $program_value == $expected ]] ||
                print -r -- "$words: status $stored, cell $value, the program reads $program_value"
        done' "$BATS_TEST_TMPDIR/out" < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
    [ "$status" -eq 0 ]
    [ -z "$output" ] || { echo "$output"; return 1; }
}

@test "a word is read as the program gets it from zsh: ending at a NUL, zsh's own bytes unencoded" {
    # the cell afterwards, starting from 123, for the builtin and for the
    # program run from the same zsh | the words ($pad: 126 bytes that zsh
    # itself writes as two)
    run in_zsh '
        dir=$1 pad=$(printf "\203%.0s" {1..126})
        while IFS="|" read -r expected words; do
            eval "set -- $words"
            for cell in builtin program; do SETBYTE_CELL=$dir/$cell setbyte 123; done
            SETBYTE_CELL=$dir/builtin setbyte "$@"
            SETBYTE_CELL=$dir/program $SETBYTE "$@"
            SETBYTE_CELL=$dir/builtin getbyte; builtin=$?
            SETBYTE_CELL=$dir/program getbyte; program=$?
            [[ $builtin == $expected && $program == $expected ]] ||
                print -r -- "$words: the builtin stores $builtin, the program $program"
        done' "$BATS_TEST_TMPDIR" <<'CASES'
42|$'4\0' 2
49|$'4\0'2 9
5|$'\x83'5
6|$'\x9b\xa2'6
7|"$pad"7 8
CASES
    [ "$status" -eq 0 ]
    [ -z "$output" ] || { echo "$output"; return 1; }
}

@test "only the first 128 bytes after leading blanks are scanned, and no call sees the last one's words" {
    padding=$(printf 'x%.0s' {1..126})
    # The 8 is byte 129. Byte 129 is left over, the rest of a word (2) or a
    # word of its own (6): a call without words must not see it.
    run in_zsh '
        setbyte 200; setbyte "$1"7 8; getbyte; print $?
        setbyte "$1"x42; getbyte; print $?
        setbyte; getbyte; print $?
        setbyte "$1"x5 6; getbyte; print $?
        setbyte; getbyte; print $?
        setbyte "$(printf " %.0s" {1..300})" 42; getbyte; print $?' "$padding"
    [ "$output" = "$(printf '%s\n' 7 4 4 5 5 42)" ] || { echo "$output"; return 1; }
}

@test "\$? is the byte for every value, read back by the program and stored by it" {
    run in_zsh '
        for byte in {0..255}; do
            setbyte $byte
            getbyte; value=$?
            $GETBYTE; program_value=$?
            (( value == byte && program_value == byte )) ||
                print "$byte: the builtin reads $value, the program $program_value"
        done
        for byte in 0 1 127 128 200 254 255 42; do
            $SETBYTE $byte
            getbyte; value=$?
            (( value == byte )) || print "$byte stored by the program: the builtin reads $value"
        done
        getbyte 99 --help; print "words not looked at: $?"'
    [ "$status" -eq 0 ]
    [ "$output" = "words not looked at: 42" ] || { echo "$output"; return 1; }
}

@test "a cell never written reads as 0 and getbyte creates nothing" {
    run in_zsh 'getbyte; print $?'
    [ "$output" = 0 ]
    [ ! -e "$SETBYTE_CELL" ]
}

@test "the report goes to the builtin's own standard error, as one plain line off a terminal" {
    run --separate-stderr in_zsh '
        setbyte 9
        setbyte 99999 > $1/out 2> $1/report; print "status $?"
        getbyte; print "cell $?"' "$BATS_TEST_TMPDIR"
    [ "$output" = "$(printf 'status 0\ncell 9')" ] || { echo "$output"; return 1; }
    [ -z "$stderr" ]
    printf 'Error 6 at pgm-ctr: 356\n' | cmp - "$BATS_TEST_TMPDIR/report"
    [ ! -s "$BATS_TEST_TMPDIR/out" ]
}

# Checks that both builtins refuse the cell for `reason` with the programs'
# own line and status, and without output.
expect_builtins_refuse() {
    local reason=$1 program expected program_file builtin_says
    for program in setbyte getbyte; do
        expected=1 program_file=$SETBYTE
        [ "$program" = setbyte ] || expected=255 program_file=$GETBYTE
        run --separate-stderr in_zsh '$1 42 > $2; print $?' "$program" "$BATS_TEST_TMPDIR/out"
        [ "$output" = "$expected" ] || { echo "$program returned $output"; return 1; }
        [ "$stderr" = "$program: value cell $SETBYTE_CELL: $reason" ] ||
            { echo "$program: $stderr"; return 1; }
        [ ! -s "$BATS_TEST_TMPDIR/out" ] || { echo "$program wrote output"; return 1; }
        builtin_says=$stderr
        run --separate-stderr timeout 5 "$program_file" 42
        [ "$stderr" = "$builtin_says" ] || { echo "the program says $stderr"; return 1; }
    done
}

@test "a hostile cell is refused with the programs' own one-line message and status" {
    each_refusal_case expect_builtins_refuse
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
@test "a SETBYTE_CELL before the command names the cell for one call, and so does one that is not exported" {
    # In a /dev/shm of its own, where a missed parameter would store instead.
    make_own_shm
    run with_own_shm "${BUILTIN_SHELL[@]}" '
        cell=$1/cell other=$1/other
        export SETBYTE_CELL=$cell
        setbyte 9
        SETBYTE_CELL=$other setbyte 5
        print "temporary store: other $(SETBYTE_CELL=$other $2; print $?), cell $(getbyte; print $?)"
        SETBYTE_CELL=$other getbyte; print "temporary read $?"
        typeset +x SETBYTE_CELL
        setbyte 6
        print "unexported store: cell $(SETBYTE_CELL=$cell $2; print $?)"
        SETBYTE_CELL=$other
        setbyte 7
        getbyte; print "unexported read $?"
        SETBYTE_CELL= setbyte 8
        SETBYTE_CELL= getbyte; print "empty: the default cell $?"' \
        "$BATS_TEST_TMPDIR" "$GETBYTE"
    check_one_call_cells
}

@test "a cell name with bytes that zsh encodes names the same file as it does for the program" {
    run in_zsh '
        export SETBYTE_CELL=$1/$'"'"'cell\x83\xa1'"'"'
        setbyte 7; $GETBYTE; print "program reads $?"
        $SETBYTE 8; getbyte; print "builtin reads $?"' "$BATS_TEST_TMPDIR"
    [ "$output" = "$(printf 'program reads 7\nbuiltin reads 8')" ] || { echo "$output"; return 1; }
    [ "$(byte_in "$BATS_TEST_TMPDIR/cell"$'\x83\xa1')" = 8 ]
}

@test "a broken pipe or the file size limit fails the call, not the shell" {
    # The coprocess has gone, so its pipe has no reader.
    run --separate-stderr in_zsh '
        coproc :; wait $!
        setbyte 99999 2>&p; print "broken pipe $?"
        # a reader started before the limit, which it would inherit: a job,
        # so that zsh waits until all it copies is written
        mkfifo $1/pipe
        cat $1/pipe >&2 &
        reader=$!
        exec 5>$1/pipe
        file_size_limit=$(ulimit -S -f)
        ulimit -S -f 0
        SETBYTE_CELL=$1/new setbyte 5 2>&5; result=$?
        ulimit -S -f $file_size_limit
        print "size limit $result"
        exec 5>&-; wait $reader
        # standard error a file that has reached a limit the cell is within
        head -c 2048 /dev/zero > $1/full
        ulimit -S -f 1
        setbyte 99999 2>>$1/full; print "report past the limit $?"
        SETBYTE_CELL=$1/missing/cell setbyte 5 2>>$1/full; print "refusal past the limit $?"
        setbyte 7; getbyte; print "cell within the limit $?"' "$BATS_TEST_TMPDIR"
    check_write_failures_survived
}

@test "with standard error a socket closed at its other end, a message fails the call, not the shell" {
    check_socket_error_output_survived
}

@test "after 1,000 calls of every path the shell lives on with its descriptors, signals and memory" {
    run --separate-stderr in_zsh '
        dir=$1
        ln -s $dir/nowhere $dir/link
        coproc :; wait $!
        trap "print caught a SIGPIPE" PIPE
        # Each command 1,000 times, each time with the status given.
        calls() {
            local i result
            for i in {1..1000}; do
                eval "$2"; result=$?
                (( result == $1 )) || { print -r -- "$2: status $result"; return 1; }
            done
        }
        every_path() {
            calls 0 "setbyte 42" &&
            calls 42 "getbyte" &&
            calls 0 "setbyte" &&
            calls 0 "setbyte 300" &&
            calls 0 "setbyte 99999 2>>$dir/reports" &&
            calls 0 "setbyte 99999 2>&p" &&
            calls 1 "SETBYTE_CELL=$dir/link setbyte 42 2>>$dir/refusals" &&
            calls 255 "SETBYTE_CELL=$dir/link getbyte 2>>$dir/refusals" &&
            calls 0 "SETBYTE_CELL=$dir/absent getbyte" &&
            ulimit -S -f 0 &&
            calls 1 "SETBYTE_CELL=$dir/empty setbyte 42 2>/dev/null" &&
            ulimit -S -f $file_size_limit
        }
        # The signals as the kernel has them, not as zsh remembers them. Read
        # by the shell itself: a child would see it blocking signals
        # around its fork and wait.
        state() {
            local line descriptors=(/proc/$$/fd/*(N:t))
            print -r -- "descriptors $descriptors"
            while read -r line; do
                [[ $line == (SigIgn|SigCgt|SigBlk):* ]] && print -r -- $line
            done < /proc/$$/status
        }
        # The heap as the kernel has it, in kB, in $heap; read by the shell
        # itself, the same way each time, so that the read needs no more of it.
        heap() {
            local line
            while read -r line; do [[ $line == VmData:* ]] && heap=${line//[^0-9]/}; done < /proc/$$/status
        }
        export SETBYTE_CELL=$dir/cell
        file_size_limit=$(ulimit -S -f)
        state > $dir/before
        # The heap grows to what the paths need, by amounts and at moments
        # that the environment and the locale decide, and then stays as it
        # is: rounds until it has stayed the same for ten in a row (a leak
        # of even a few bytes a call outgrows any room left in it over ten),
        # or thirty in all. Its size after each round, one a line.
        rounds=0 same=0
        heap
        while (( same < 10 && rounds < 30 )); do
            warm=$heap
            every_path || exit 1; (( ++rounds ))
            heap
            print -r -- $heap >> $dir/heap
            if [[ $heap == $warm ]]; then (( ++same )); else same=0; fi
        done
        state > $dir/after
        print alive' "$BATS_TEST_TMPDIR"
    check_thousand_calls_survived
}

# Where the zsh on this machine looks for modules without being told.
zsh_module_dir() {
    zsh -f -c 'print -r -- $module_path[1]'
}

@test "the module installs beside zsh's own, exports only zsh's entry points and is linked hardened" {
    # From a build tree, installed into a prefix of the test's own; else
    # the installed package's.
    module="$(zsh_module_dir)/setbyte.so"
    if [ -n "${BUILD_DIR:-}" ]; then
        prefix="$BATS_TEST_TMPDIR/prefix"
        cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
        module="$prefix$(zsh_module_dir | sed 's|^/usr||')/setbyte.so"
    fi
    run zsh -f -c 'module_path=("$0"); zmodload setbyte && setbyte 31 && getbyte' "${module%/*}"
    [ "$status" -eq 31 ]
    expect_hardened_shared_object "$module" "boot_ cleanup_ enables_ features_ finish_ setup_ "
}

# The terminal, as in tests/terminal/report.bats: a fresh 80x24 tmux, here
# running zsh with the builtins loaded.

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

@test "the suite's zsh loads the module under test, and stops where another one is found" {
    run in_zsh 'print loaded'
    [ "$output" = loaded ]
    # a folder without the module, while zsh finds one elsewhere first
    mkdir "$BATS_TEST_TMPDIR/stale" "$BATS_TEST_TMPDIR/empty"
    cp "$MODULE_DIR/setbyte.so" "$BATS_TEST_TMPDIR/stale/"
    run --separate-stderr zsh -f -c 'module_path=("$1"); '"$LOAD_MODULE" \
        "$BATS_TEST_TMPDIR/empty" "$BATS_TEST_TMPDIR/stale"
    [ "$status" -eq 98 ]
    [ "$stderr" = "zsh loaded a setbyte module other than $BATS_TEST_TMPDIR/empty/setbyte.so" ]
}

# bats test_tags=root
@test "a SETBYTE_CELL declared in a function without a value means the default cell to the builtins" {
    check_cell_declared_in_function 11
}
