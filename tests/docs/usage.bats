#!/usr/bin/env bats
# The usage text, written once per program in man/NAME.usage (the bash
# builtins' help is made from it), against what the man pages say and what
# the programs do.

load ../lib/helpers

usage_of() {
    cat "$BATS_TEST_DIRNAME/../../man/$1.usage"
}

@test "each man page's synopsis is its usage text's first line" {
    [ -n "${BUILD_DIR:-}" ] || skip "needs a build tree, whose pages it renders"
    command -v man >/dev/null || skip "needs man to render the pages (Debian: man-db)"
    for program in setbyte getbyte; do
        page="$BUILD_DIR/release/man/$program.1"
        synopsis=$(MANWIDTH=80 man -l "$page" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p}' | sed 's/^ *//')
        [ "$synopsis" = "$(usage_of "$program" | head -n 1)" ] || {
            echo "$program(1) says '$synopsis'"; return 1; }
    done
}

@test "every example of the usage text stores what it says" {
    examples=$(usage_of setbyte | tr -s '\n ' '  ' | grep -o "\`setbyte [^']*' stores [0-9]*") || {
        echo "no example found"; return 1; }
    while read -r example; do
        words=${example#\`setbyte } words=${words%%\'*} value=${example##* }
        "$SETBYTE" 123
        # shellcheck disable=SC2086 # the example's own words
        "$SETBYTE" $words
        [ "$(cell_value)" -eq "$value" ] || { echo "$example: stores $(cell_value)"; return 1; }
    done <<<"$examples"
}

@test "every row of the README's table of commands does what it says" {
    rows=$(sed -n '/^## How setbyte reads its number/,/^## /p' "$BATS_TEST_DIRNAME/../../README.md" |
        grep '^| `setbyte')
    [ -n "$rows" ] || { echo "no table found"; return 1; }
    while IFS='|' read -r _ commands result _; do
        mapfile -t words < <(grep -o '`setbyte[^`]*`' <<<"$commands" | sed 's/^`setbyte *//; s/`$//')
        # "N stored" for every command, "N, M, ... stored" one each; else nothing
        read -r -a values <<<"$(grep -oE '^ *[0-9]+(, [0-9]+)* stored' <<<"$result" | tr -d ',' | sed 's/stored//')"
        report=$(grep -o '`Error [^`]*`' <<<"$result" | tr -d '`') || true
        # (bats's run sets a variable i of its own)
        for nth in "${!words[@]}"; do
            expected=123
            (( ${#values[@]} == 0 )) || expected=${values[nth]:-${values[0]}}
            "$SETBYTE" 123
            # shellcheck disable=SC2086 # the command's own words
            run --separate-stderr "$SETBYTE" ${words[nth]}
            context="setbyte ${words[nth]}, said: $result"
            [ "$status" -eq 0 ] && [ -z "$output" ] && [ "$stderr" = "$report" ] &&
                [ "$(cell_value)" -eq "$expected" ] || {
                echo "$context: status $status, '$output', '$stderr', cell $(cell_value)"; return 1; }
        done
    done <<<"$rows"
}
