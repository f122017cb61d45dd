#!/usr/bin/env bats
# The sizes that BUILDING.md gives, against the programs as built.

bats_require_minimum_version 1.5.0

# The size of FILE in KiB, to the nearest whole one.
kib() {
    echo $(( ($(stat -c %s "$1") + 512) / 1024 ))
}

@test "BUILDING.md gives the programs' sizes as built, whole and stripped" {
    strip -o "$BATS_TEST_TMPDIR/setbyte" "$SETBYTE"
    strip -o "$BATS_TEST_TMPDIR/getbyte" "$GETBYTE"
    expected="to $(kib "$GETBYTE") KiB for \`getbyte\` and $(kib "$SETBYTE") KiB for \`setbyte\`"
    expected+=" ($(kib "$BATS_TEST_TMPDIR/getbyte") and $(kib "$BATS_TEST_TMPDIR/setbyte") KiB stripped"
    # The paragraph as one line, whatever its wrapping.
    tr '\n' ' ' < "$BATS_TEST_DIRNAME/../../BUILDING.md" | grep -qF -- "$expected" ||
        { echo "BUILDING.md should say: $expected"; return 1; }
}
