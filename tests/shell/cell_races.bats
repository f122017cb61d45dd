#!/usr/bin/env bats
# The cell when something goes wrong at the worst moment: its name swapped
# between the look and the open, a store that fails or is killed half-way,
# another run that makes the cell meanwhile. strace holds a system call of
# the program for as long as the test needs, or makes it fail, or kills the
# program there.

load helpers

setup() {
    command -v strace >/dev/null || skip "needs strace (Debian: strace)"
    needs_root "for strace to trace the programs"
    dir="$BATS_TEST_TMPDIR/cells"
    mkdir "$dir"
    export SETBYTE_CELL="$dir/cell"
}

teardown() {
    end_partners
}

# Starts a program under strace with the injection INJECTION (strace's
# inject= expression), in the background as $traced, its standard error in
# $BATS_TEST_TMPDIR/traced.err; end_traced waits for it.
start_traced() { # INJECTION PROGRAM ARGUMENTS...
    timeout 60 strace -f -qq -o /dev/null -e inject="$1" -- "${@:2}" \
        </dev/null >/dev/null 2>"$BATS_TEST_TMPDIR/traced.err" &
    traced=$!
    partners+=("$traced")
}

# Runs a program under strace with INJECTION, with $status and $stderr.
run_traced() { # INJECTION PROGRAM ARGUMENTS...
    run --separate-stderr timeout 20 strace -f -qq -o /dev/null -e inject="$1" -- "${@:2}"
}

end_traced() {
    status=0
    wait "$traced" || status=$?
    stderr=$(cat "$BATS_TEST_TMPDIR/traced.err")
}

# Waits until the traced program holds a descriptor of a file whose path
# starts with PREFIX.
wait_for_descriptor() { # PREFIX
    local tracer program
    for _ in $(seq 200); do
        for tracer in $(pgrep -P "$traced"); do
            for program in $(pgrep -P "$tracer"); do
                ls -l "/proc/$program/fd" 2>/dev/null | grep -qF -- "-> $1" && return 0
            done
        done
        sleep 0.05
    done
    echo "the program never held $1"
    return 1
}

# The only names in the cells' folder, on one line.
names_in_folder() {
    ls -A "$dir" | tr '\n' ' '
}

@test "a FIFO put under the name between the look and the open is never opened" {
    # Folders in which others may swap names: open to all or to a group
    # without the sticky bit, or another user's.
    for folder in 'chmod 777 "$dir"' 'chmod 770 "$dir"' 'chown "$OTHER_UID" "$dir"'; do
        eval "$folder"
        # A reader waits at a FIFO for a writer, and a writer for a reader.
        for side in reader writer; do
            printf A > "$SETBYTE_CELL"
            chmod 600 "$SETBYTE_CELL"
            mkfifo -m 600 "$dir/fifo"
            if [ "$side" = reader ]; then
                start_partner cat "$dir/fifo"
                program=("$SETBYTE" 42) stored=0
            else
                start_partner sh -c 'echo x > "$0"' "$dir/fifo"
                program=("$GETBYTE") stored=65
            fi
            waiting=$partner
            # held just after the look, until the name is the FIFO's
            start_traced fstatfs:delay_exit=1000000 "${program[@]}"
            wait_for_descriptor "$dir"
            sleep 0.3  # into the look
            mv -f "$dir/fifo" "$SETBYTE_CELL"
            end_traced
            still_waiting "$waiting" || { echo "$folder: the waiting $side was let through"; return 1; }
            # the program used the file it looked at
            [ "$status" -eq "$stored" ] || { echo "$folder: ${program[*]} ended with $status"; return 1; }
            rm "$SETBYTE_CELL"
        done
        chown 0:0 "$dir"
        chmod 755 "$dir"
    done
}

@test "a cell that changes between the look and the open is refused, and nothing is written" {
    # how the cell changes | the reason given
    while IFS='|' read -r change reason; do
        for program in setbyte getbyte; do
            printf A > "$SETBYTE_CELL"
            printf P > "$dir/victim"
            chmod 600 "$SETBYTE_CELL" "$dir/victim"
            expected=1 path=$SETBYTE
            [ "$program" = setbyte ] || expected=255 path=$GETBYTE
            # held just after the look, which the folder is open for
            start_traced newfstatat:delay_exit=1000000 "$path" 42
            wait_for_descriptor "$dir"
            sleep 0.3  # into the look
            eval "$change"
            end_traced
            [ "$status" -eq "$expected" ] || { echo "$change: $program ended with $status"; return 1; }
            [ "$stderr" = "$program: value cell $SETBYTE_CELL: $reason" ] ||
                { echo "$change: $stderr"; return 1; }
            [ "$(cat "$dir"/* | tr -d AP)" = "" ] || { echo "$change: a file was written"; return 1; }
            rm -f "$dir"/*
        done
    done <<'CASES'
mv -f "$dir/victim" "$SETBYTE_CELL"|was replaced by another file as it was opened
ln -f "$SETBYTE_CELL" "$dir/victim"|has more than one link
chmod 666 "$SETBYTE_CELL"|is writable by group or others
CASES
}
