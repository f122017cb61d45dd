#!/usr/bin/env bats
# The suite's own summary at the end of the test command's output, read
# from a ctest log made here.

bats_require_minimum_version 1.5.0

SUMMARY=$BATS_TEST_DIRNAME/../summary

# A build folder whose last ctest log holds the lines given on standard
# input, with the parts left out given as arguments.
make_build() { # LEFT-OUT-LINES...
    build=$BATS_TEST_TMPDIR/build
    mkdir -p "$build/Testing/Temporary"
    cat >"$build/Testing/Temporary/LastTest.log.tmp"
    printf '%s\n' "$@" >"$build/left-out.txt"
    if [ "$#" -eq 0 ]; then : >"$build/left-out.txt"; fi
}

@test "a full run: every case counted, bats' and GoogleTest's, and nothing else" {
    make_build <<'LOG'
1..3
ok 1 one
not ok 2 two
# ok 9 a comment that names a case
ok 3 three
[ RUN      ] Suite.Case
[       OK ] Suite.Case (0 ms)
LOG
    run --separate-stderr bash "$SUMMARY" "$build"
    [ "$status" -eq 0 ]
    [ "$output" = "All 4 test cases ran: none skipped, no part left out." ]
}

@test "skips are counted by reason, in the order first met, and parts left out are listed" {
    make_build "zsh's headers do not compile (Debian: libncurses-dev): the zsh module is left out" <<'LOG'
1..4
ok 1 first # skip no private mount namespace here
ok 2 second # skip needs strace (Debian: strace)
ok 3 third # skip no private mount namespace here
ok 4 fourth
1..1
ok 1 alone # skip
LOG
    run --separate-stderr bash "$SUMMARY" "$build"
    [ "$status" -eq 0 ]
    [ "$output" = "Skipped here: 2 test cases: no private mount namespace here
Skipped here: 1 test case: needs strace (Debian: strace)
Skipped here: 1 test case: no reason given
Left out at configure: zsh's headers do not compile (Debian: libncurses-dev): the zsh module is left out
Not a full run: 4 of 5 test cases skipped, 1 part of the build left out (above)." ]
}

@test "a part left out alone makes it not a full run" {
    make_build "bats not found (Debian: bats): the tests of the real programs are left out" <<'LOG'
[ RUN      ] Suite.Case
LOG
    run --separate-stderr bash "$SUMMARY" "$build"
    [ "$output" = "Left out at configure: bats not found (Debian: bats): the tests of the real programs are left out
Not a full run: 0 of 1 test cases skipped, 1 part of the build left out (above)." ]
}
