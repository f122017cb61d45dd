# Shared set-up: the programs under test and a value cell of the test's own.
bats_require_minimum_version 1.5.0

SETBYTE=${SETBYTE:-$BATS_TEST_DIRNAME/../../build/setbyte}
GETBYTE=${GETBYTE:-$BATS_TEST_DIRNAME/../../build/getbyte}

setup() {
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/cell"
}

# The byte in the cell, as getbyte reports it.
cell_value() {
    "$GETBYTE"
    echo $?
}
