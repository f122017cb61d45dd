# Shared set-up: the programs under test and a value cell of the test's own.
bats_require_minimum_version 1.5.0

SETBYTE=${SETBYTE:-$BATS_TEST_DIRNAME/../../build/setbyte}
GETBYTE=${GETBYTE:-$BATS_TEST_DIRNAME/../../build/getbyte}

# A user of no account on the machine, for the tests that need another one.
OTHER_UID=4242

setup() {
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/cell"
}

# The byte in the cell, as getbyte reports it.
cell_value() {
    "$GETBYTE"
    echo $?
}

# The byte in a file, read without the programs.
byte_in() {
    od -An -tu1 "$1" | tr -d ' '
}

needs_root() {
    [ "$(id -u)" -eq 0 ] || skip "needs root $1"
}

# The command that runs the command after it as OTHER_UID, with no groups.
AS_OTHER_USER=(setpriv --reuid="$OTHER_UID" --regid="$OTHER_UID" --clear-groups)

# Runs a command in a private mount namespace in which /dev/shm is the
# test's own directory $SHM (world-writable and sticky, as /dev/shm is), so
# that a default cell is never the machine's real one. The test prepares
# and inspects $SHM from outside.
with_own_shm() {
    unshare --mount --propagation private \
        sh -c 'mount --bind "$0" /dev/shm && exec "$@"' "$SHM" "$@"
}

# Makes $SHM; skips the test where a mount namespace cannot be had.
make_own_shm() {
    needs_root "to mount in a namespace of its own"
    SHM="$BATS_TEST_TMPDIR/shm"
    mkdir -m 1777 "$SHM"
    with_own_shm true || skip "no private mount namespace here"
}
