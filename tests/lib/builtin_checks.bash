# Checks that the builtins of every shell share. A shell's suite sets
# BUILTIN_SHELL to the command words that run a script in a new shell with
# the builtins loaded: the script, then its positional parameters, follow.

# Checks that the builtins and the programs, run after the command words
# before them, refuse the cell $SETBYTE_CELL in the words `words`, naming
# it as $shown_cell where that is set.
expect_system_words() {
    local words=$1 expected shown=${shown_cell:-$SETBYTE_CELL}
    shift
    expected="$(printf '%s: value cell %s: %s\n' setbyte "$shown" "$words" \
        getbyte "$shown" "$words")"
    run --separate-stderr timeout 20 "$@" sh -c '"$0" 42; "$1"' "$SETBYTE" "$GETBYTE" </dev/null
    [ "$stderr" = "$expected" ] || { echo "the programs: $stderr"; return 1; }
    run --separate-stderr timeout 20 "$@" "${BUILTIN_SHELL[@]}" 'setbyte 42; getbyte' </dev/null
    [ "$stderr" = "$expected" ] || { echo "the builtins: $stderr"; return 1; }
}

# Checks that an error of the system reads in the same words from the
# builtins and the programs, whose C libraries have different words for
# some, and a number that Linux does not define as a number alike.
check_system_words() {
    ln -s loop-b "$BATS_TEST_TMPDIR/loop-a"
    ln -s loop-a "$BATS_TEST_TMPDIR/loop-b"
    SETBYTE_CELL=$BATS_TEST_TMPDIR/loop-a/cell
    expect_system_words "Too many levels of symbolic links" env || return 1
    SETBYTE_CELL=$BATS_TEST_TMPDIR/$(printf 'n%.0s' {1..300})
    expect_system_words "File name too long" env || return 1
    # Made to happen at the cell's folder, its first step: the error and its words.
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    SETBYTE_CELL=$BATS_TEST_TMPDIR/cell
    while IFS='|' read -r error words; do
        expect_system_words "$words" strace -f -qq -o /dev/null -P "$BATS_TEST_TMPDIR" \
            -e inject=all:error="$error" || return 1
    done <<'CASES'
EIO|Input/output error
EDQUOT|Disk quota exceeded
ENOMEM|Cannot allocate memory
EMFILE|Too many open files
EBUSY|Device or resource busy
EUCLEAN|Structure needs cleaning
EREMOTE|Object is remote
ECOMM|Communication error on send
ENONET|Machine is not on the network
EHWPOISON|Memory page has hardware error
4000|error 4000
CASES
    [ ! -e "$SETBYTE_CELL" ] || { echo "a cell was made"; return 1; }
}

# Checks that the builtins show a name's control characters, line
# separators and a backslash before an x escaped, as the programs do.
check_escaped_name() {
    SETBYTE_CELL=$BATS_TEST_TMPDIR/$'typed\\x0A\nline\xe2\x80\xa8'/cell
    shown_cell="$BATS_TEST_TMPDIR/typed\\x5Cx0A\\x0Aline\\xE2\\x80\\xA8/cell"
    expect_system_words "is in a directory that does not exist" env
}

# Checks that the shared object $1 exports the symbols $2 alone (sorted, each
# followed by a blank), binds every relocation at load time and then makes
# it read-only, needs the C library alone (and the dynamic loader, which
# holds the stack protector's guard on arm), has no executable stack and,
# in a release build, stack-protected code.
expect_hardened_shared_object() {
    local object=$1 exports=$2 dynamic headers loader
    [ "$(nm -D --defined-only "$object" | awk '{ print $3 }' | sort | tr '\n' ' ')" = "$exports" ] ||
        { echo "exports: $(nm -D --defined-only "$object")"; return 1; }
    dynamic=$(readelf -dW "$object")
    [[ "$dynamic" == *BIND_NOW* ]] || { echo "no BIND_NOW"; return 1; }
    # the loader that the shells themselves start with
    loader=$(readelf -lW "$(command -v bash)" | sed -n 's|.*interpreter: .*/\([^/]*\)\]$|\1|p')
    [ "$(grep NEEDED <<<"$dynamic" | grep -o '\[.*\]' | grep -vxF "[$loader]")" = "[libc.so.6]" ] ||
        { echo "needs: $(grep NEEDED <<<"$dynamic")"; return 1; }
    headers=$(readelf -lW "$object")
    [[ "$headers" == *GNU_RELRO* ]] || { echo "no GNU_RELRO"; return 1; }
    grep -q 'GNU_STACK.* RW ' <<<"$headers" || { echo "stack not RW"; return 1; }
    nm -D "$object" | grep -q __stack_chk_fail || { echo "no stack protector"; return 1; }
}

# Skips a test that builds or installs from a build tree, where the suite
# runs against an installed package (debian/tests) and there is none.
needs_build_tree() {
    [ -n "${BUILD_DIR:-}" ] || skip "needs a build tree; this run tests an installed package"
}

# Checks that a default cell planted by someone else is refused with the way
# out, as by the program (in a /dev/shm of the test's own).
check_planted_default_cell() {
    make_own_shm
    ln -s /dev/shm/elsewhere "$SHM/setbyte-$(id -u)"
    run --separate-stderr with_own_shm timeout 20 "${BUILTIN_SHELL[@]}" '
        unset SETBYTE_CELL
        setbyte 42; echo "setbyte $?"
        SETBYTE_CELL= getbyte; echo "getbyte $?"'
    [ "$output" = "$(printf 'setbyte 1\ngetbyte 255')" ] || { echo "$output"; return 1; }
    reason="is a symbolic link (set SETBYTE_CELL to name a cell of your own)"
    [ "$stderr" = "$(printf '%s: value cell /dev/shm/setbyte-%s: %s\n' \
        setbyte "$(id -u)" "$reason" getbyte "$(id -u)" "$reason")" ] || { echo "$stderr"; return 1; }
    [ ! -e "$SHM/elsewhere" ] || { echo "the planted link was followed"; return 1; }
}

# The terminal (tests/lib/tmux.bash, which the suite loads): the report
# as a person sees it when a builtin writes it.
ESC=$'\033'
GREY_ON_BLACK="${ESC}[37m${ESC}[40m"
REPORT="Error 6 at pgm-ctr: 356"

# Runs the commands $1 in the terminal, in a new shell with the builtins
# loaded and this test's SETBYTE_CELL, and waits until they are done.
run_builtins_in_terminal() {
    local script="$BATS_TEST_TMPDIR/terminal.bash"
    printf 'exec' > "$script"
    printf ' %q' "${BUILTIN_SHELL[@]}" "export SETBYTE_CELL=$(printf %q "$SETBYTE_CELL"); $1" >> "$script"
    run_in_terminal "bash '$script'"
}

# Checks that on a terminal the report takes a row of its own, grey on
# black, with the cursor after it: as the terminal comes, and where a line
# feed does not return the carriage.
check_report_row() {
    local out=$BATS_TEST_TMPDIR/out
    "$SETBYTE" 8
    for TERMINAL_STTY in "" -onlcr; do
        run_builtins_in_terminal "printf 'first row'; setbyte 99999 > '$out'; echo \$? >> '$out.status'"
        [ "$(screen_row 0)" = "first row" ] || { screen_row 0; return 1; }
        # (tmux shows no rendition after the last character of a row)
        [ "$(screen_row 1)" = "$GREY_ON_BLACK$REPORT" ] ||
            { echo "stty ${TERMINAL_STTY:-as it comes}"; screen_row 1 | cat -v; return 1; }
        [ "$(cursor)" = "23 1" ] || { echo "cursor at $(cursor)"; return 1; }
        stop_terminal
    done
    [ ! -s "$out" ] || { echo "the report went to standard output"; return 1; }
    [ "$(cat "$out.status")" = "$(printf '0\n0')" ] || { cat "$out.status"; return 1; }
    [ "$(cell_value)" -eq 8 ] || { echo "the cell changed"; return 1; }
}

# Checks that on a terminal what follows the report has the terminal's own
# colours.
check_colours_after_report() {
    run_builtins_in_terminal "setbyte 99999; printf after"
    [ "$(screen_row 1)" = "$GREY_ON_BLACK$REPORT${ESC}[39m${ESC}[49mafter" ] ||
        { screen_row 1 | cat -v; return 1; }
}

# Checks what the script of a shell's test of a SETBYTE_CELL for one call
# left: a temporary cell took one store and one read, an unexported one was
# used, an empty one meant the default cell, and no other cell was made.
check_one_call_cells() {
    [ "$status" -eq 0 ] || { echo "$output"; return 1; }
    [ "$output" = "$(printf '%s\n' 'temporary store: other 5, cell 9' 'temporary read 5' \
        'unexported store: cell 6' 'unexported read 7' 'empty: the default cell 8')" ] ||
        { echo "$output"; return 1; }
    [ "$(byte_in "$BATS_TEST_TMPDIR/cell") $(byte_in "$BATS_TEST_TMPDIR/other")" = "6 7" ] ||
        { echo "cell, other: $(byte_in "$BATS_TEST_TMPDIR/cell") $(byte_in "$BATS_TEST_TMPDIR/other")"; return 1; }
    [ "$(ls "$SHM")" = "setbyte-$(id -u)" ] || { ls "$SHM"; return 1; }
    [ "$(byte_in "$SHM/setbyte-$(id -u)")" = 8 ] || { echo "default cell: $(byte_in "$SHM/setbyte-$(id -u)")"; return 1; }
}

# Checks what the script of a shell's "a broken pipe or the file size
# limit" test left in bats' run: a report to a broken pipe, a store past
# the file size limit, and a report and a refusal to a standard error that
# is past it fail the call alone, and the shell goes on.
check_write_failures_survived() {
    [ "$status" -eq 0 ] || { echo "$status: $output $stderr"; return 1; }
    [ "$output" = "$(printf '%s\n' 'broken pipe 0' 'size limit 1' 'report past the limit 0' \
        'refusal past the limit 1' 'cell within the limit 7')" ] || { echo "$output"; return 1; }
    [ "$(stat -c %s "$BATS_TEST_TMPDIR/full")" -eq 2048 ] || { echo "full: grew"; return 1; }
    [ "$stderr" = "setbyte: value cell $BATS_TEST_TMPDIR/new: File too large" ] ||
        { echo "$stderr"; return 1; }
}

# Checks what the script of a shell's "1,000 calls" test left: the shell
# alive, its descriptors and signals as before the first round, its heap
# settled (the same over the last ten rounds), and every report and refusal
# of every round written, each on a line of its own.
check_thousand_calls_survived() {
    local dir=$BATS_TEST_TMPDIR calls
    [ "$status" -eq 0 ] || { echo "$status: $output $stderr"; return 1; }
    [ "$output" = alive ] || { echo "$output"; return 1; }
    diff "$dir/before" "$dir/after" || return 1
    # shellcheck disable=SC2015,SC2046 # the block runs when either check fails; the sizes shown on one line
    [ "$(tail -n 10 "$dir/heap" | grep -cx '[0-9][0-9]*')" -eq 10 ] &&
        [ "$(tail -n 10 "$dir/heap" | uniq | wc -l)" -eq 1 ] ||
        { echo "the heap after each round (kB):" $(cat "$dir/heap"); return 1; }
    calls=$(($(wc -l < "$dir/heap") * 1000))
    [ "$(sort "$dir/reports" | uniq -c | sed 's/ *//')" = "$calls Error 6 at pgm-ctr: 356" ] ||
        { sort "$dir/reports" | uniq -c; return 1; }
    [ "$(sort "$dir/refusals" | uniq -c | sed 's/ *//')" = \
        "$(printf '%s\n' "$calls getbyte: value cell $dir/link: is a symbolic link" \
            "$calls setbyte: value cell $dir/link: is a symbolic link")" ] ||
        { sort "$dir/refusals" | uniq -c; return 1; }
}

# Checks that the cell's close cut short by a signal (EINTR, as a FUSE
# flush may be) is a store and a read that succeed, as in the programs.
check_interrupted_close() {
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    printf A > "$SETBYTE_CELL"
    chmod 600 "$SETBYTE_CELL"
    run --separate-stderr timeout 20 strace -f -qq -o "$BATS_TEST_TMPDIR/trace" -P "$SETBYTE_CELL" \
        -e inject=close:error=EINTR "${BUILTIN_SHELL[@]}" \
        'setbyte 42; echo "setbyte $?"; getbyte; echo "getbyte $?"' </dev/null
    [ "$output" = "$(printf 'setbyte 0\ngetbyte 42')" ] || { echo "$output"; return 1; }
    [ -z "$stderr" ] || { echo "$stderr"; return 1; }
    [ "$(grep -c '^[0-9]* *close(.*(INJECTED)$' "$BATS_TEST_TMPDIR/trace")" -eq 2 ] ||
        { echo "the closes were not cut short"; return 1; }
}

# Checks that in a function whose SETBYTE_CELL is declared with local or
# typeset and no value, while the global one is exported, the builtins use
# the default cell, as the shell's own variable is then unset or empty; a
# program started there sees what the shell exports, the global's cell in
# bash (PROGRAM_SEES 9) and none in zsh (11, the default cell's).
check_cell_declared_in_function() { # PROGRAM_SEES
    make_own_shm
    run --separate-stderr with_own_shm timeout 20 "${BUILTIN_SHELL[@]}" '
        export SETBYTE_CELL=$1/global program=$2
        setbyte 9
        in_local() { local SETBYTE_CELL; setbyte 11; getbyte; echo "local: $? $("$program"; echo $?)"; }
        in_typeset() { typeset SETBYTE_CELL; setbyte 12; getbyte; echo "typeset: $?"; }
        in_local; in_typeset
        getbyte; echo "global: $?"' "$BATS_TEST_TMPDIR" "$GETBYTE"
    [ "$output" = "$(printf 'local: 11 %s\ntypeset: 12\nglobal: 9' "$1")" ] || { echo "$output $stderr"; return 1; }
    [ "$(byte_in "$SHM/setbyte-$(id -u)")" = 12 ] || { ls -l "$SHM"; return 1; }
}

# With standard error a socket whose other end is closed, a message's write
# fails, and the call ends with its own status: the shell is not ended by
# the SIGPIPE that such a write raises. perl (Debian: perl-base, which every
# system has) makes the socket.
check_socket_error_output_survived() {
    run --separate-stderr timeout 20 perl -MSocket -e '
        socketpair(my $ours, my $theirs, AF_UNIX, SOCK_STREAM, PF_UNSPEC) or die "socketpair: $!\n";
        close $theirs;
        open(STDERR, ">&", $ours) or die "dup: $!\n";
        exec @ARGV or die "exec: $!\n"' "${BUILTIN_SHELL[@]}" '
        setbyte 99999; echo "report $?"
        SETBYTE_CELL=$1/missing/cell setbyte 5; echo "refusal $?"'  "$BATS_TEST_TMPDIR"
    [ "$status" -eq 0 ] || { echo "status $status: $output"; return 1; }
    [ "$output" = "$(printf '%s\n' 'report 0' 'refusal 1')" ] || { echo "$output"; return 1; }
}
