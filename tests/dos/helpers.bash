# Shared by the tests of the DOS programs: where the build put them, what
# the build's map files say about them, and what the README says of them.
# The set-up and tear-down are every suite's (tests/lib/helpers.bash).
load ../lib/helpers

DOS_BUILD=${DOS_BUILD:-$BATS_TEST_DIRNAME/../../build/dos}

# needed_paragraphs NAME: the paragraphs that NAME.com needs from the start
# of its PSP (the file, and room for its stack), as the assembler's map file
# NAME.map gives them. Fails when the map has no such symbol.
needed_paragraphs() {
    local map="$DOS_BUILD/$1.map" value
    value=$(awk '$2 == "needed_paragraphs" { print $1 }' "$map") || return 1
    [[ "$value" =~ ^[0-9A-Fa-f]+$ ]] || { echo "$map: no needed_paragraphs" >&2; return 1; }
    echo $(( 16#$value ))
}

# readme_says PATTERN: the last number in what PATTERN (grep's) matches in
# the README's section On DOS, taken as one line.
readme_says() {
    sed -n '/^## On DOS/,/^## /p' "$BATS_TEST_DIRNAME/../../README.md" | tr -s ' \n' '  ' |
        grep -o "$1" | grep -o '[0-9]*' | tail -n 1
}
