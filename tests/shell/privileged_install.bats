#!/usr/bin/env bats
# Installed to run with their file's privileges (set-user-ID, set-group-ID,
# file capabilities), the programs would act with the owner's rights on
# whatever file any caller's SETBYTE_CELL names: they refuse to run at all.

load ../lib/helpers

# Every case needs root.
# bats file_tags=root

refusal="refused to run set-user-ID, set-group-ID or with file capabilities: any caller's SETBYTE_CELL would reach the owner's files"

# Makes root's copies of the programs privileged by the command `grant`, run
# on each, or skips where the kernel does not honour that here (a nosuid
# mount, no_new_privs): a copy of cat given the same privilege must show
# `evidence`, an extended regular expression, in its /proc/self/status
# when the other user runs it.
make_privileged_copies() {
    local grant=$1 evidence=$2 copy
    [ "$(id -u)" -eq 0 ] || skip "needs root to install a program privileged by its file"
    copy_programs_for_everyone
    cp "$(command -v cat)" "$copies/cat"
    for copy in "$SETBYTE" "$GETBYTE" "$copies/cat"; do
        $grant "$copy" 2>/dev/null || skip "cannot $grant here"
    done
    "${AS_OTHER_USER[@]}" "$copies/cat" /proc/self/status | grep -Eq "$evidence" ||
        skip "the kernel does not honour $grant in $copies"
}

# Checks that both programs, run by the other user, refuse to run on a
# one-byte file of root's and on a new cell in root's folder, and leave both
# as they were.
expect_both_refuse() {
    printf 'P' > "$copies/root-cell"
    chmod 600 "$copies/root-cell"
    for cell in "$copies/root-cell" "$copies/new-cell"; do
        run --separate-stderr env SETBYTE_CELL="$cell" "${AS_OTHER_USER[@]}" "$SETBYTE" 42
        [ "$(cat "$copies/root-cell")" = P ] || { echo "the other user wrote root's file"; return 1; }
        [ ! -e "$copies/new-cell" ] || { echo "the other user made a file in root's folder"; return 1; }
        [ "$status" -eq 1 ] || { echo "setbyte ended with $status on $cell: $stderr"; return 1; }
        [ -z "$output" ]
        [ "$stderr" = "setbyte: $refusal" ] || { echo "$stderr"; return 1; }
        run --separate-stderr env SETBYTE_CELL="$cell" "${AS_OTHER_USER[@]}" "$GETBYTE"
        [ "$status" -eq 255 ] || { echo "getbyte ended with $status on $cell: $stderr"; return 1; }
        [ -z "$output" ]
        [ "$stderr" = "getbyte: $refusal" ] || { echo "$stderr"; return 1; }
    done
}

@test "installed set-user-ID root, the programs refuse to run" {
    make_privileged_copies "chmod u+s" '^Uid:\s+[0-9]+\s+0\s'
    expect_both_refuse
}

@test "installed set-group-ID root, the programs refuse to run" {
    make_privileged_copies "chmod g+s" '^Gid:\s+[0-9]+\s+0\s'
    expect_both_refuse
}

@test "installed with a file capability, the programs refuse to run" {
    has_tool setcap || skip "needs setcap (Debian: libcap2-bin)"
    make_privileged_copies "$tool cap_dac_override+ep" '^CapEff:\s+0*2$'
    expect_both_refuse
}
