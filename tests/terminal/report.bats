#!/usr/bin/env bats
# The overflow report as a person sees it, in a real terminal (tmux); run
# once as the terminal comes, and once with TERMINAL_STTY=-onlcr.

load ../lib/helpers
load ../lib/tmux

ESC=$'\033'
REPORT="Error 6 at pgm-ctr: 356"
GREY_ON_BLACK="${ESC}[37m${ESC}[40m"

name_output() {
    out="$BATS_TEST_TMPDIR/out"
}
setup_steps+=(name_output)

@test "from the middle of a row: the report starts the next row, grey on black, cursor after it" {
    "$SETBYTE" 8
    run_in_terminal "printf 'first row'; '$SETBYTE' 99999 > '$out'"
    [ "$(screen_row 0)" = "first row" ]
    # nothing follows the report on its row, so no colour change is shown after it
    [ "$(screen_row 1)" = "$GREY_ON_BLACK$REPORT" ] || {
        screen_row 1 | cat -v; return 1; }
    [ "$(cursor)" = "23 1" ]
    [ ! -s "$out" ]
    [ "$(cell_value)" -eq 8 ]
}

@test "from column 1: the cursor's row stays as it was and the report takes the next" {
    run_in_terminal "printf 'first row\r\n'; '$SETBYTE' 32768 > '$out'"
    [ "$(screen_row 0)" = "first row" ]
    [ "$(screen_row 1)" = "" ]
    [[ "$(screen_row 2)" == "$GREY_ON_BLACK$REPORT"* ]]
    [ "$(cursor)" = "23 2" ]
    [ ! -s "$out" ]
}

@test "what follows the report has the terminal's own colours" {
    run_in_terminal "'$SETBYTE' 99999 > '$out'; printf after"
    [ "$(screen_row 1)" = "$GREY_ON_BLACK$REPORT${ESC}[39m${ESC}[49mafter" ] || {
        screen_row 1 | cat -v; return 1; }
}

@test "from the bottom row the screen scrolls and the report takes the last row" {
    run_in_terminal "printf 'top'; i=1; while [ \$i -lt 24 ]; do printf '\r\n'; i=\$((i+1)); done; printf bottom; '$SETBYTE' 99999"
    [ "$(screen_row 0)" = "" ]
    [ "$(screen_row 22)" = "bottom" ]
    [[ "$(screen_row 23)" == "$GREY_ON_BLACK$REPORT"* ]]
    [ "$(cursor)" = "23 23" ]
}

@test "values that store or do nothing write nothing on the terminal" {
    run_in_terminal "printf 'x'; for n in 32767 256 42 abc ''; do '$SETBYTE' \$n; done; '$GETBYTE'"
    [ "$(screen_row 0)" = "x" ]
    [ "$(screen_row 1)" = "" ]
    [ "$(cursor)" = "1 0" ]
}
