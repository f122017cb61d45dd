# Every message of the programs or the builtins with standard input, output
# and error closed in each combination, when the descriptors a run opens
# itself take their numbers. A suite sets CLOSED_RUNNER to the command words
# that run a script in which `setbyte` and `getbyte` are the forms under
# test.

CLOSED_COMBINATIONS="'<&-' '>&-' '2>&-' '<&- >&-' '<&- 2>&-' '>&- 2>&-' '<&- >&- 2>&-'"

# Runs COMMAND once with each combination closed, printing its status for
# each on a line of its own.
closed_script() { # COMMAND
    printf 'for closed in %s; do eval "%s $closed"; echo $?; done' "$CLOSED_COMBINATIONS" "$1"
}

# The statuses closed_script prints when COMMAND ends with STATUS each time.
closed_statuses() { # STATUS
    printf "$1%.0s\n" 1 2 3 4 5 6 7
}

# A refusal of the table, told with the descriptors closed, changes nothing
# (each_refusal_case checks the cell, the victim and the folders).
expect_refused_with_closed() {
    local program expected
    for program in setbyte getbyte; do
        expected=1
        [ "$program" = setbyte ] || expected=255
        run --separate-stderr timeout 20 "${CLOSED_RUNNER[@]}" "$(closed_script "$program 5")" </dev/null
        [ "$output" = "$(closed_statuses "$expected")" ] || { echo "$program: $output"; return 1; }
    done
}

# Checks that no message, whichever of 0, 1 and 2 are closed, reaches a file:
# each refusal of the table, a system error while the cell is open for
# writing and for reading, and the error report.
check_closed_descriptors() {
    each_refusal_case expect_refused_with_closed || return 1
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    local command injection expected folder=$BATS_TEST_TMPDIR/closed
    mkdir "$folder"
    export SETBYTE_CELL=$folder/cell
    # the command | strace's injection (none: the error report) | its status
    while IFS='|' read -r command injection expected; do
        printf '\007' > "$SETBYTE_CELL"
        chmod 600 "$SETBYTE_CELL"
        run --separate-stderr timeout 20 strace -f -qq -o "$BATS_TEST_TMPDIR/trace" -P "$SETBYTE_CELL" \
            ${injection:+-e inject="$injection"} \
            "${CLOSED_RUNNER[@]}" "$(closed_script "$command")" </dev/null
        [ "$output" = "$(closed_statuses "$expected")" ] || { echo "$command: $output"; return 1; }
        [ "$(stat -c %s "$SETBYTE_CELL"):$(byte_in "$SETBYTE_CELL")" = 1:7 ] ||
            { echo "$command: the cell now holds $(od -c "$SETBYTE_CELL")"; return 1; }
        [ "$(ls -A "$folder")" = cell ] || { echo "$command left: $(ls -A "$folder")"; return 1; }
        [ -z "$injection" ] || grep -q " = -1 EIO (Input/output error) (INJECTED)$" "$BATS_TEST_TMPDIR/trace" ||
            { echo "$command: $injection never fired"; return 1; }
    done <<'CASES'
setbyte 5|pwrite64:error=EIO|1
getbyte|pread64:error=EIO|255
setbyte 99999||0
CASES
}
