# Shared by the tests of the DOS and Windows archives: building one, and
# looking into it with unzip, which has no part in making it.
bats_require_minimum_version 1.5.0

SOURCE_DIR=$BATS_TEST_DIRNAME/../..

# build_archive TARGET [FILE]: builds TARGET_archive, which makes FILE in the
# build folder (by default setbyte-VERSION-TARGET.zip), and unpacks it into
# $BATS_FILE_TMPDIR/unpacked.
build_archive() {
    local log="$BATS_FILE_TMPDIR/build.log"
    command -v zip >/dev/null || skip "needs zip, which packs the archives (Debian: zip)"
    cmake --build "$BUILD_DIR" --target "$1_archive" >"$log" 2>&1 || { cat "$log"; return 1; }
    unzip -q "$(archive_file "$@")" -d "$BATS_FILE_TMPDIR/unpacked"
}

archive_file() {
    echo "$BUILD_DIR/${2:-setbyte-$SETBYTE_VERSION-$1.zip}"
}

# archive_names TARGET [FILE]: the names of the files in the archive (not
# of its folders), sorted, one a line.
archive_names() {
    unzip -Z1 "$(archive_file "$@")" | grep -v '/$' | LC_ALL=C sort
}

# Fails unless every line of FILE ends with CR LF, with no CR elsewhere.
assert_crlf_lines() {
    local bare
    [ -s "$1" ] || { echo "$1 is empty"; return 1; }
    [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] || { echo "$1 does not end with CR LF"; return 1; }
    bare=$(LC_ALL=C grep -n -v $'\r$' "$1") && { echo "lines of $1 without CR LF:"; echo "$bare"; return 1; }
    bare=$(LC_ALL=C grep -n $'\r.' "$1") && { echo "lines of $1 with a CR inside:"; echo "$bare"; return 1; }
    return 0
}

# Fails unless FILE holds nothing but printable ASCII and line ends.
assert_ascii() {
    local other
    other=$(LC_ALL=C grep -n $'[^ -~\r]' "$1") && { echo "lines of $1 outside ASCII:"; echo "$other"; return 1; }
    return 0
}

# The lines of the README's section "## HEADING" as plain text: without
# Markdown's marks, code fences and blank lines.
readme_section() {
    awk -v heading="## $1" '
        $0 == heading { inside = 1; next }
        /^## / { inside = 0 }
        inside && !/^```/ && NF { print }' "$SOURCE_DIR/README.md" |
        sed -e 's/`//g' -e 's/\*\*//g' -e 's/\*\([^* ][^*]*\)\*/\1/g' -e 's/^ *//'
}

# Fails unless DOCUMENT holds every line of the README's section HEADING.
assert_holds_readme_section() {
    local document=$1 heading=$2 line missing=0 plain
    plain=$(tr -d '\r' <"$document" | sed 's/^ *//')
    [ -n "$(readme_section "$heading")" ] || { echo "the README has no section '$heading'"; return 1; }
    while IFS= read -r line; do
        grep -qxF -- "$line" <<<"$plain" || { echo "missing from $document: $line"; missing=1; }
    done < <(readme_section "$heading")
    return "$missing"
}

# Fails unless DOCUMENT is the README's section "On SYSTEM" in plain text,
# under the title "setbyte VERSION for SYSTEM".
assert_plain_readme_document() {
    local document=$1 system=$2
    [ "$(head -n 1 "$document")" = "setbyte $SETBYTE_VERSION for $system"$'\r' ] ||
        { echo "title: $(head -n 1 "$document")"; return 1; }
    assert_holds_readme_section "$document" "On $system" || return 1
    run grep -n -e '`' -e '\*\*' -e '^#' "$document"
    [ "$status" -eq 1 ] || { echo "Markdown left in the document: $output"; return 1; }
}
