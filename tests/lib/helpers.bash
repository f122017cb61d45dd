# Shared set-up: the programs under test and a value cell of the test's own.
bats_require_minimum_version 1.5.0

SETBYTE=${SETBYTE:-$BATS_TEST_DIRNAME/../../build/setbyte}
GETBYTE=${GETBYTE:-$BATS_TEST_DIRNAME/../../build/getbyte}

# A user of no account on the machine, for the tests that need another one:
# the first uid from 4242 up that is neither the caller's nor in the user
# database.
other_uid() {
    local uid=4242
    while [ "$uid" -eq "$(id -u)" ] || getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
    echo "$uid"
}
OTHER_UID=$(other_uid)

# Every suite's set-up and tear-down, written once here. A suite or a
# helper extends them, never replaces them: it adds a function of its own to
# setup_steps, run in order after the shared set-up, or to teardown_steps,
# run in reverse order before the shared tear-down. A setup or teardown
# defined elsewhere fails each test (one replaced stops the other's check).
setup() {
    shared_setup_ran=1
    [ "$(declare -f teardown)" = "$shared_teardown" ] ||
        { echo "this suite defines a teardown of its own: add it to teardown_steps"; return 1; }
    export SETBYTE_CELL="$BATS_TEST_TMPDIR/cell"
    local step
    for step in "${setup_steps[@]}"; do "$step"; done
}

# Runs every step whatever the others' outcome, then fails when one failed,
# when the shared set-up never ran, or when the test left a file behind.
teardown() {
    local i failed=0
    for ((i = ${#teardown_steps[@]} - 1; i >= 0; i--)); do
        "${teardown_steps[i]}" || failed=1
    done
    end_test || failed=1
    [ -n "${shared_setup_ran:-}" ] ||
        { echo "this suite defines a setup of its own: add it to setup_steps"; failed=1; }
    nothing_left_behind || failed=1
    return "$failed"
}
shared_teardown=$(declare -f teardown)

# The byte in the cell, as getbyte reports it.
cell_value() {
    "$GETBYTE"
    echo $?
}

# The byte in a file, read without the programs.
byte_in() {
    od -An -tu1 "$1" | tr -d ' '
}

# Whether the tool NAME is here, also where Debian puts it in sbin, which is
# not on a user's PATH (setcap, for one); its path in $tool.
has_tool() { # NAME
    # shellcheck disable=SC2034 # the caller reads it
    tool=$(PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin command -v "$1") || return 1
}

needs_root() {
    [ "$(id -u)" -eq 0 ] || skip "needs root $1"
}

# Skips the test where it cannot have a private mount namespace: as a user,
# or as a root without CAP_SYS_ADMIN (a default container).
needs_mount_namespace() {
    needs_root "to mount in a namespace of its own"
    unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace here"
}

# The command that runs the command after it as OTHER_UID, with no groups.
# shellcheck disable=SC2034 # used by the suites that load this file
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
    needs_mount_namespace
    SHM="$BATS_TEST_TMPDIR/shm"
    mkdir -m 1777 "$SHM"
    with_own_shm true || skip "no private mount namespace here"
}

# What a cell holds, where reading it is harmless: a regular file, not
# through a symbolic link (a FIFO would block the reader); its length and
# first bytes, where a store would write (a long sparse cell is not read).
harmless_contents() {
    if [ -f "$1" ] && [ ! -L "$1" ]; then stat -c %s "$1"; od -c -N 64 "$1"; fi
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
    done < "$BATS_TEST_DIRNAME/../lib/refusal_cases.txt"
}

# What a test makes outside its own folder is named from this prefix, which
# is the test's alone (its run's folder and its number), so that the
# tear-down can find what it left even while other runs make their own.
outside_prefix() {
    echo "setbyte-test.${BATS_RUN_TMPDIR##*/}.$BATS_SUITE_TEST_NUMBER"
}

# A folder of the test's own in BASE (/tmp or /var/tmp), as $outside;
# end_test removes it.
make_outside_folder() { # BASE
    outside=$(mktemp -d "$1/$(outside_prefix).XXXXXX")
    made_outside+=("$outside")
}

# Fails, naming them, when the test left in /tmp or /var/tmp what it named
# from its prefix there.
nothing_left_behind() {
    local left
    left=$(compgen -G "/tmp/$(outside_prefix).*"; compgen -G "/var/tmp/$(outside_prefix).*") || true
    [ -z "$left" ] || { echo "the test left behind: $left"; return 1; }
}

# Copies the programs, and the bash loadable where there is one, to a
# folder of the test's own that every user can reach, in BASE (/tmp unless
# given), and points SETBYTE, GETBYTE and BUILTINS at the copies: the build
# tree may be in a home folder that only its owner may enter, or hidden by a
# test's own mounts.
copy_programs_for_everyone() { # [BASE]
    make_outside_folder "${1:-/tmp}"
    copies=$outside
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
    [ -z "${made_outside[*]:-}" ] || rm -rf "${made_outside[@]}"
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

# Running a program under strace, which holds it after one of its system
# calls for as long as a test needs, makes a call fail, or kills the program
# there.

# The tests name system calls as x86-64 has them. An injection (or a
# call's name) as strace must be told it here: fstatfs may be fstatfs64 and
# unlink unlinkat, whichever the C library calls; and where file status
# comes with 64-bit times through statx (32-bit systems, which have
# fstatat64), fstat is statx, whose count strace_with makes the program's.
system_call_here() { # INJECTION
    local call=${1%%:*} options=${1#"${1%%:*}"}
    case $call in
        fstatfs) call='/^fstatfs(64)?$' ;;
        unlink) call='/^unlink(at)?$' ;;
        fstat) if [ -n "$(system_call_numbers '^fstatat64$')" ]; then call=statx; fi ;;
    esac
    echo "$call$options"
}

# Where fstat is statx, the Nth fstat of a program is the statx whose count
# this gives: among the program's statx calls, the Nth on a descriptor
# (AT_EMPTY_PATH), the others being looks at a name. Counted in a run of
# the program, with the other injections OTHERS, on a new cell of a folder
# of the same kind as the test's.
statx_count_of_fstat() { # N OTHERS PROGRAM ARGUMENTS...
    local scratch=$BATS_TEST_TMPDIR/statx-count injection options=()
    for injection in $2; do options+=(-e "inject=$(system_call_here "$injection")"); done
    mkdir "$scratch"
    SETBYTE_CELL=$scratch/cell strace -f -qq -o "$scratch.trace" "${options[@]}" -- "${@:3}" \
        </dev/null >/dev/null 2>&1 || true
    awk -v n="$1" '$2 ~ /^statx\(/ { count++; if (/AT_EMPTY_PATH/ && ++fstats == n) { print count; exit } }' \
        "$scratch.trace"
    rm -rf "$scratch" "$scratch.trace"
}

# The names that the call of an injection (as strace is told it) matches,
# as an extended regular expression.
call_names() { # INJECTION
    local call=${1%%:*}
    case $call in /*) echo "${call#/}" ;; *) echo "^$call\$" ;; esac
}

# The numbers, on this processor, of the system calls whose names match
# the extended regular expression NAMES, from the build's list.
system_call_numbers() { # NAMES
    local name number
    while read -r name number; do
        if [[ $name =~ $1 ]]; then echo $((number)); fi
    done < "$SYSTEM_CALLS"
}

# strace's options for the injections INJECTIONS (its inject= expressions,
# separated by blanks), its trace going to $BATS_TEST_TMPDIR/trace; with
# the program that it will run, so that an fstat's count is made right.
strace_with() { # INJECTIONS [PROGRAM ARGUMENTS...]
    local injection here when others
    [ -n "${SYSTEM_CALLS:-}" ] || skip "needs the list of system calls (tests/lib/system-calls) in SYSTEM_CALLS"
    strace_command=(strace -f -qq -o "$BATS_TEST_TMPDIR/trace")
    injections=()
    for injection in $1; do
        here=$(system_call_here "$injection")
        if [[ $injection == fstat:* && $here == statx:* && $here =~ :when=([0-9]+) && $# -gt 1 ]]; then
            when=${BASH_REMATCH[1]}
            others=$(tr ' ' '\n' <<<"$1" | grep -v '^fstat:' | tr '\n' ' ')
            here=${here/:when=$when/:when=$(statx_count_of_fstat "$when" "$others" "${@:2}")}
        fi
        injections+=("$here")
    done
    for injection in "${injections[@]}"; do strace_command+=(-e "inject=$injection"); done
}

# Fails unless every injection of the last strace_with left its mark in the
# trace: a failure or a delay on a line of its call; a stop (SIGSTOP), or a
# kill as the program's end, right after one. A row whose call the program
# never makes here would otherwise pass, or fail, for another reason.
injections_fired() {
    local injection mark
    for injection in "${injections[@]}"; do
        case $injection in
            *:error=* | *:retval=*) mark='(INJECTED)' ;;
            *:delay_enter=*) mark='(DELAYED)' ;;
            *:signal=SIGSTOP*) mark=stopped ;;
            *:signal=*) mark=killed ;;
        esac
        awk -v names="$(call_names "$injection")" -v mark="$mark" '
            { name = $2; sub(/\(.*/, "", name) }
            mark == "killed" { if (/ \+\+\+ killed by SIG/ && previous ~ names) fired = 1; previous = name; next }
            mark == "stopped" { if (/ --- SIGSTOP \{.*si_code=SI_KERNEL/ && previous ~ names) fired = 1; previous = name; next }
            name ~ names && index($0, mark) { fired = 1 }
            END { exit !fired }' "$BATS_TEST_TMPDIR/trace" ||
            { echo "the injection $injection never fired"; return 1; }
    done
}

# Starts a program under strace with INJECTIONS, in the background as
# $traced, its standard error in $BATS_TEST_TMPDIR/traced.err; end_traced
# waits for it.
start_traced() { # INJECTIONS PROGRAM ARGUMENTS...
    strace_with "$@"
    start_strace_command "${@:2}"
}

# The same with the strace command that strace_with made, and options added.
start_strace_command() { # PROGRAM ARGUMENTS...
    rm -f "$BATS_TEST_TMPDIR/trace"  # no hold of a run before is taken for this one's
    timeout 60 "${strace_command[@]}" -- "$@" \
        </dev/null >/dev/null 2>"$BATS_TEST_TMPDIR/traced.err" &
    traced=$!
    partners+=("$traced")
}

# Runs a program under strace with INJECTIONS, giving $status and $stderr;
# fails where an injection never fired.
run_traced() { # INJECTIONS PROGRAM ARGUMENTS...
    strace_with "$@"
    run --separate-stderr timeout 20 "${strace_command[@]}" -- "${@:2}"
    injections_fired
}

end_traced() {
    status=0
    if [ -n "${held:-}" ]; then kill -CONT "$held"; held=; fi
    wait "$traced" || status=$?
    stderr=$(cat "$BATS_TEST_TMPDIR/traced.err")
    injections_fired
}

# Waits until the traced program is held: stopped, by an injection
# CALL:signal=SIGSTOP, just after the call CALL (which the kernel has made,
# unless the injection also makes it fail), and before its next. It stays
# there, whatever the time the test takes, until end_traced lets it go on.
# Its process id in $held.
wait_until_held() {
    for _ in $(seq 400); do
        if [ -f "$BATS_TEST_TMPDIR/trace" ]; then
            held=$(sed -n 's/^\([0-9]*\) *--- stopped by SIGSTOP ---$/\1/p' "$BATS_TEST_TMPDIR/trace")
            [ -z "$held" ] || return 0
        fi
        kill -0 "$traced" 2>/dev/null || break
        sleep 0.05
    done
    echo "the program was never held; its trace ends:"
    tail -n 3 "$BATS_TEST_TMPDIR/trace"
    return 1
}

# In each kind of folder in which others may swap names (open to all or to
# a group without the sticky bit, or another user's, sticky or not), holds the command
# STORE (which stores 42) or READ (which reads the cell), given as shell
# words, just after its look at the cell, puts a FIFO with a waiting partner
# under the cell's name then, and checks that the partner keeps waiting and
# the command used the file it looked at. Needs root.
expect_swapped_fifo_unopened() { # STORE READ
    local folder side command expected
    local swaps="$BATS_TEST_TMPDIR/swaps" cell="$BATS_TEST_TMPDIR/swaps/cell"
    mkdir "$swaps"
    for folder in 'chmod 777 "$swaps"' 'chmod 770 "$swaps"' 'chown "$OTHER_UID" "$swaps"' \
        'chown "$OTHER_UID" "$swaps"; chmod 1777 "$swaps"'; do
        eval "$folder"
        # A reader waits at a FIFO for a writer, and a writer for a reader.
        for side in reader writer; do
            printf A > "$cell"
            chmod 600 "$cell"
            mkfifo -m 600 "$swaps/fifo"
            if [ "$side" = reader ]; then
                start_partner cat "$swaps/fifo"
                eval "command=($1)"
                expected=0
            else
                start_partner sh -c 'echo x > "$0"' "$swaps/fifo"
                eval "command=($2)"
                expected=65
            fi
            waiting=$partner
            # held after the look, once it has asked for the file system,
            # until the name is the FIFO's
            SETBYTE_CELL=$cell start_traced fstatfs:signal=SIGSTOP:when=1 "${command[@]}"
            wait_until_held
            mv -f "$swaps/fifo" "$cell"
            end_traced
            still_waiting "$waiting" || { echo "$folder: the waiting $side was let through"; return 1; }
            [ "$status" -eq "$expected" ] || { echo "$folder: ${command[*]}: $status $stderr"; return 1; }
            rm "$cell"
        done
        chown 0:0 "$swaps"
        chmod 755 "$swaps"
    done
}
