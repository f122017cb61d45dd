#!/usr/bin/env bats
# The DOS archive: what a DOS user unpacks.

load ../shell/archive

setup_file() {
    build_archive dos
}

@test "the DOS archive holds the programs, a document and the license, in 8.3 capitals" {
    run archive_names dos
    [ "$status" -eq 0 ]
    [ "$output" = $'GETBYTE.COM\nLICENSE.TXT\nREADME.TXT\nSETBYTE.COM' ]
    cmp "$BATS_FILE_TMPDIR/unpacked/SETBYTE.COM" "$DOS_BUILD/setbyte.com"
    cmp "$BATS_FILE_TMPDIR/unpacked/GETBYTE.COM" "$DOS_BUILD/getbyte.com"
}

@test "the DOS archive's texts are plain ASCII with CR LF line ends, 79 columns at most" {
    for text in README.TXT LICENSE.TXT; do
        assert_crlf_lines "$BATS_FILE_TMPDIR/unpacked/$text"
        assert_ascii "$BATS_FILE_TMPDIR/unpacked/$text"
    done
    cmp <(tr -d '\r' <"$BATS_FILE_TMPDIR/unpacked/LICENSE.TXT") "$SOURCE_DIR/LICENSE"
    # Within the 80 columns of a DOS screen, which wraps a line of 80.
    run awk '{ sub(/\r$/, "") } length > 79' "$BATS_FILE_TMPDIR/unpacked/README.TXT"
    [ -z "$output" ] || { echo "lines too long for a DOS screen: $output"; return 1; }
}

@test "the DOS document says what the README says for DOS, in plain text" {
    document="$BATS_FILE_TMPDIR/unpacked/README.TXT"
    [ "$(head -n 1 "$document")" = $'setbyte '"$SETBYTE_VERSION"$' for DOS\r' ]
    assert_holds_readme_section "$document" "On DOS"
    run grep -n -e '`' -e '\*\*' -e '^#' "$document"
    [ "$status" -eq 1 ] || { echo "Markdown left in the document: $output"; return 1; }
}
