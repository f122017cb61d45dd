#!/usr/bin/env bats
# The Windows archive: what a Windows user unpacks.

load ../lib/archive

setup_file() {
    build_archive windows
}

@test "the Windows archive holds the programs, a document and the license" {
    run archive_names windows
    [ "$status" -eq 0 ]
    [ "$output" = $'LICENSE.txt\nREADME.txt\ngetbyte.exe\nsetbyte.exe' ]
    cmp "$BATS_FILE_TMPDIR/unpacked/setbyte.exe" "$WINDOWS_BUILD/setbyte.exe"
    cmp "$BATS_FILE_TMPDIR/unpacked/getbyte.exe" "$WINDOWS_BUILD/getbyte.exe"
}

@test "the Windows archive's texts have CR LF line ends" {
    for text in README.txt LICENSE.txt; do
        assert_crlf_lines "$BATS_FILE_TMPDIR/unpacked/$text"
    done
    cmp <(tr -d '\r' <"$BATS_FILE_TMPDIR/unpacked/LICENSE.txt") "$SOURCE_DIR/LICENSE"
}

@test "the Windows document says what the README says for Windows, in plain text" {
    assert_plain_readme_document "$BATS_FILE_TMPDIR/unpacked/README.txt" Windows
}
