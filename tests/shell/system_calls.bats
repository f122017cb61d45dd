#!/usr/bin/env bats
# BUILDING.md lists the system calls of a store and a read; strace must
# show the same.

load ../lib/helpers

# The list's rows: "PROGRAM ARGUMENTS|CASE|CALLS".
documented_calls() {
    sed -n 's/^| `\([^`]*\)`, \([^|]*\) | `\([^`]*\)` |$/\1|\2|\3/p' \
        "$BATS_TEST_DIRNAME/../../BUILDING.md"
}

# The system calls of a run, by name, less musl's start-up and the exit.
traced_calls() { # PROGRAM ARGUMENTS...
    strace -qq -o "$BATS_TEST_TMPDIR/trace" "$@" || true
    sed -e 's/(.*//' -e '/^\(execve\|arch_prctl\|set_tid_address\|exit_group\|+++ .*\)$/d' \
        "$BATS_TEST_TMPDIR/trace" | tr '\n' ' ' | sed 's/ $//'
}

@test "the system calls that BUILDING.md lists for a store and a read are those strace shows" {
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    rows=$(documented_calls)
    [ "$(printf '%s\n' "$rows" | wc -l)" -eq 4 ] || { echo "rows: $rows"; return 1; }
    while IFS='|' read -r run case calls; do
        read -r program arguments <<<"$run"
        path=$SETBYTE; [ "$program" = setbyte ] || path=$GETBYTE
        rm -f "$SETBYTE_CELL"
        if [ "$case" = "an existing cell" ]; then "$SETBYTE" 1; fi
        # shellcheck disable=SC2086 # the arguments are words
        actual=$(traced_calls "$path" $arguments)
        [ "$actual" = "$calls" ] || { printf '%s, %s:\n  listed: %s\n  traced: %s\n' \
            "$run" "$case" "$calls" "$actual"; return 1; }
    done <<<"$rows"
}
