#!/usr/bin/env bats
# Many runs at once on one cell, as parallel jobs of a script would do.

load ../lib/helpers

@test "hundreds of concurrent runs read only values that were written, without a message" {
    # Stored before the race, so that every read has a written value to see:
    # a store that empties the cell for a moment shows as a read of 0.
    "$SETBYTE" 25
    reads="$BATS_TEST_TMPDIR/reads" messages="$BATS_TEST_TMPDIR/messages"
    for i in $(seq 300); do
        "$SETBYTE" $(( (i % 5 + 1) * 50 )) 2>> "$messages" &
        sh -c '"$1"; echo $? >> "$2"' sh "$GETBYTE" "$reads" 2>> "$messages" &
    done
    wait
    [ ! -s "$messages" ] || { cat "$messages"; return 1; }
    [ "$(wc -l < "$reads")" -eq 300 ]
    unexpected=$(grep -Ev '^(25|50|100|150|200|250)$' "$reads" || true)
    [ -z "$unexpected" ] || { echo "read: $unexpected"; return 1; }
    [ "$(stat -c %s "$SETBYTE_CELL")" -eq 1 ]
}

@test "first stores racing to create the cell all succeed" {
    # The stores wait at a FIFO, and start together when it gives each a line.
    messages="$BATS_TEST_TMPDIR/messages"
    mkfifo "$BATS_TEST_TMPDIR/start"
    exec {start}<> "$BATS_TEST_TMPDIR/start"
    for round in $(seq 10); do
        export SETBYTE_CELL="$BATS_TEST_TMPDIR/cell-$round"
        for i in $(seq 30); do
            sh -c 'read -r _; exec "$0" "$1"' "$SETBYTE" "$i" <&"$start" 2>> "$messages" &
        done
        sleep 0.2   # until they wait
        printf '\n%.0s' {1..30} >&"$start"
        wait
        [ "$(stat -c '%a %s' "$SETBYTE_CELL")" = "600 1" ]
    done
    exec {start}>&-
    [ ! -s "$messages" ] || { cat "$messages"; return 1; }
}
