#!/usr/bin/env bats
# Many runs at once on one cell, as parallel jobs of a script would do.

load helpers

@test "hundreds of concurrent runs read only values that were written, without a message" {
    # The cell does not exist at first: the stores race to create it, and a
    # read before the first store sees 0.
    reads="$BATS_TEST_TMPDIR/reads" messages="$BATS_TEST_TMPDIR/messages"
    for i in $(seq 300); do
        "$SETBYTE" $(( (i % 5 + 1) * 50 )) 2>> "$messages" &
        sh -c '"$1"; echo $? >> "$2"' sh "$GETBYTE" "$reads" 2>> "$messages" &
    done
    wait
    [ ! -s "$messages" ]
    [ "$(wc -l < "$reads")" -eq 300 ]
    unexpected=$(grep -Ev '^(0|50|100|150|200|250)$' "$reads" || true)
    [ -z "$unexpected" ] || { echo "read: $unexpected"; return 1; }
    [ "$(stat -c %s "$SETBYTE_CELL")" -eq 1 ]
}
