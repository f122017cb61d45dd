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

# What a cell holds, where reading it is harmless: a regular file, not
# through a symbolic link (a FIFO would block the reader).
harmless_contents() {
    if [ -f "$1" ] && [ ! -L "$1" ]; then od -c "$1"; fi
}

# Runs `CHECK REASON` for each row of refusal_cases.txt, with the cell the
# row makes named by SETBYTE_CELL, and fails when a check fails or the row's
# cell, its victim or its folders are touched. CHECK is told the row in
# $prepare.
each_refusal_case() {
    local check=$1 row reason before
    victim="$BATS_TEST_TMPDIR/victim"
    cell="$BATS_TEST_TMPDIR/cell"
    while IFS= read -r row; do
        case $row in '' | '#'*) continue ;; esac
        prepare=${row%|*} reason=${row##*|}
        rm -rf "$cell" "$BATS_TEST_TMPDIR/missing"
        printf P > "$victim"
        chmod 600 "$victim"
        export SETBYTE_CELL=$cell
        eval "$prepare" || { echo "could not make: $prepare"; return 1; }
        before=$(harmless_contents "$SETBYTE_CELL")
        "$check" "$reason" || { echo "for: $prepare"; return 1; }
        [ "$(harmless_contents "$SETBYTE_CELL")" = "$before" ] || { echo "changed: $prepare"; return 1; }
        [ "$(cat "$victim")" = P ] || { echo "victim changed: $prepare"; return 1; }
        [ ! -e "$BATS_TEST_TMPDIR/planted" ] || { echo "planted: $prepare"; return 1; }
        [ ! -e "$BATS_TEST_TMPDIR/missing" ] || { echo "made a folder: $prepare"; return 1; }
    done < "$BATS_TEST_DIRNAME/../shell/refusal_cases.txt"
}

# Copies the programs, and the bash loadable where there is one, to a
# folder of the test's own that every user can reach, in BASE (/tmp unless
# given), and points SETBYTE, GETBYTE and BUILTINS at the copies: the build
# tree may be in a home folder that only its owner may enter, or hidden by a
# test's own mounts. end_test removes the folder.
copy_programs_for_everyone() { # [BASE]
    copies=$(mktemp -d "${1:-/tmp}/setbyte-test.XXXXXX")
    chmod 755 "$copies"
    cp "$SETBYTE" "$copies/setbyte"
    cp "$GETBYTE" "$copies/getbyte"
    SETBYTE=$copies/setbyte GETBYTE=$copies/getbyte
    if [ -n "${BUILTINS:-}" ]; then
        cp "$BUILTINS" "$copies/builtins"
        BUILTINS=$copies/builtins
    fi
}

# Ends what a test left running and removes what it made outside its own
# folder, whatever its outcome.
end_test() {
    end_partners
    [ -z "${copies:-}" ] || rm -rf "$copies"
}

teardown() {
    end_test
}

# Starts a command in the background, as $partner, for at most a minute and
# holding none of bats' descriptors; end_partners (in teardown) ends it
# whatever the test's outcome.
start_partner() {
    timeout 60 "$@" </dev/null >/dev/null 2>&1 &
    partner=$!
    partners+=("$partner")
}

end_partners() {
    [ -z "${partners[*]:-}" ] || kill "${partners[@]}" 2>/dev/null || true
}

# Whether the process `pid` is still waiting, given a moment to end.
still_waiting() {
    sleep 0.2
    kill -0 "$1" 2>/dev/null
}
