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
        # shellcheck disable=SC2086 # the words are arguments of their own
        "$SETBYTE" $words
        [ "$(cell_value)" -eq "$value" ] || { echo "$example: stores $(cell_value)"; return 1; }
    done <<<"$examples"
}
