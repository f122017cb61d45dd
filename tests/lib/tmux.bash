# A real terminal for the tests: a fresh 80x24 tmux pane of the test's own.
#
#   run_in_terminal COMMANDS   runs the shell commands in the pane and waits
#                              until they are done
#   screen_row N               row N (from 0) of the screen, with its colours
#                              as escape codes
#   cursor                     the cursor's column and row, "X Y"
#   stop_terminal              ends the pane and its server (a tear-down
#                              step of every test that loads this file)
#
# TERMINAL_STTY, when set, is given to stty before the commands run: with
# -onlcr a line feed only moves down, as it does on a terminal that does not
# turn it into CR LF.

terminal_socket() {
    echo "$BATS_TEST_TMPDIR/tmux"
}

run_in_terminal() {
    local done="$BATS_TEST_TMPDIR/terminal-done"
    rm -f "$done"
    TERM=xterm timeout 10 tmux -S "$(terminal_socket)" -f /dev/null new-session -d -x 80 -y 24 \
        "${TERMINAL_STTY:+stty $TERMINAL_STTY;} $1; touch '$done'; exec sleep 60" </dev/null >/dev/null 2>&1
    for _ in $(seq 100); do [ -e "$done" ] && return 0; sleep 0.1; done
    echo "the terminal did not finish"
    return 1
}

screen_row() {
    timeout 10 tmux -S "$(terminal_socket)" capture-pane -p -e | sed -n "$(($1 + 1))p"
}

cursor() {
    timeout 10 tmux -S "$(terminal_socket)" display -p '#{cursor_x} #{cursor_y}'
}

stop_terminal() {
    [ ! -S "$(terminal_socket)" ] || timeout 10 tmux -S "$(terminal_socket)" kill-server 2>/dev/null || true
}
teardown_steps+=(stop_terminal)
