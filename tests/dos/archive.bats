#!/usr/bin/env bats
# The FreeDOS package: what a DOS user installs with FreeDOS's package
# tools, or unpacks.

load ../shell/archive

PACKAGE=SETBYTE.ZIP

setup_file() {
    build_archive dos "$PACKAGE"
}

@test "the package holds the software-map entry, the programs, the documents and the sources" {
    run archive_names dos "$PACKAGE"
    [ "$status" -eq 0 ]
    [ "$output" = "$(printf '%s\n' APPINFO/SETBYTE.LSM BIN/GETBYTE.COM BIN/SETBYTE.COM \
        DOC/SETBYTE/LICENSE.TXT DOC/SETBYTE/README.TXT \
        SOURCE/SETBYTE/GETBYTE.ASM SOURCE/SETBYTE/SERVICES.INC SOURCE/SETBYTE/SETBYTE.ASM)" ]
    unpacked="$BATS_FILE_TMPDIR/unpacked"
    cmp "$unpacked/BIN/SETBYTE.COM" "$DOS_BUILD/setbyte.com"
    cmp "$unpacked/BIN/GETBYTE.COM" "$DOS_BUILD/getbyte.com"
    for source in setter/setbyte.asm reader/getbyte.asm platform/dos/services.inc; do
        name=$(basename "$source" | tr a-z A-Z)
        cmp <(tr -d '\r' <"$unpacked/SOURCE/SETBYTE/$name") "$SOURCE_DIR/$source"
    done
}

@test "every name in the package, folders included, is 8.3 in capitals, and every file is deflated" {
    run unzip -Z1 "$(archive_file dos "$PACKAGE")"
    [ "$status" -eq 0 ]
    [ -n "$output" ]
    wrong=$(tr '/' '\n' <<<"$output" | grep -v '^$' | grep -vxE '[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?') &&
        { echo "not 8.3 in capitals: $wrong"; return 1; }
    # unzip -v: "LENGTH METHOD SIZE RATIO DATE TIME CRC NAME" for each entry;
    # the files' METHODs, without the folders'.
    run unzip -v "$(archive_file dos "$PACKAGE")"
    methods=$(awk 'NF == 8 && $5 ~ /^[0-9][0-9][0-9][0-9]-/ && $8 !~ /\/$/ { print $2 }' <<<"$output")
    [ "$methods" = "$(printf 'Defl:N\n%.0s' $(seq 8))" ] || { echo "$output"; return 1; }
}

@test "the package's texts are plain ASCII with CR LF line ends, the README 79 columns at most" {
    unpacked="$BATS_FILE_TMPDIR/unpacked"
    for text in APPINFO/SETBYTE.LSM DOC/SETBYTE/README.TXT DOC/SETBYTE/LICENSE.TXT \
        SOURCE/SETBYTE/SETBYTE.ASM SOURCE/SETBYTE/GETBYTE.ASM SOURCE/SETBYTE/SERVICES.INC; do
        assert_crlf_lines "$unpacked/$text"
        assert_ascii "$unpacked/$text"
    done
    cmp <(tr -d '\r' <"$unpacked/DOC/SETBYTE/LICENSE.TXT") "$SOURCE_DIR/LICENSE"
    # Within the 80 columns of a DOS screen, which wraps a line of 80.
    run awk '{ sub(/\r$/, "") } length > 79' "$unpacked/DOC/SETBYTE/README.TXT"
    [ -z "$output" ] || { echo "lines too long for a DOS screen: $output"; return 1; }
}

@test "the DOS document says what the README says for DOS, in plain text" {
    assert_plain_readme_document "$BATS_FILE_TMPDIR/unpacked/DOC/SETBYTE/README.TXT" DOS
}

@test "the software-map entry has its fields in order, with this release's version and date" {
    entry=$(tr -d '\r' <"$BATS_FILE_TMPDIR/unpacked/APPINFO/SETBYTE.LSM")
    # The fields start their lines; a line that starts with blanks goes on
    # with the field before.
    fields=$(grep -v '^[[:space:]]' <<<"$entry" | sed 's/:.*//')
    [ "$fields" = "$(printf '%s\n' Begin3 Title Version Entered-date Description Keywords Author \
        Maintained-by Platforms Copying-policy End)" ] || { echo "$entry"; return 1; }
    value() { sed -n "s/^$1: *//p" <<<"$entry"; }
    [ "$(value Version)" = "$SETBYTE_VERSION" ]
    release=$(sed -n 's/^## [^ ]* (\(.*\))$/\1/p' "$SOURCE_DIR/CHANGELOG.md" | head -n 1)
    [ "$(value Entered-date)" = "$release" ]
    [ "$(value Platforms)" = DOS ]
    [ "$(value Copying-policy)" = "$(head -n 1 "$SOURCE_DIR/LICENSE")" ]
    for field in Title Description Keywords Author Maintained-by; do
        [ -n "$(value "$field")" ] || { echo "$field is empty"; return 1; }
    done
}

@test "the package's sources assemble to its programs" {
    sources="$BATS_TEST_TMPDIR/sources"
    mkdir "$sources"
    # DOS does not tell capitals from small letters; this file system does.
    for file in "$BATS_FILE_TMPDIR"/unpacked/SOURCE/SETBYTE/*; do
        name=$(basename "$file")
        cp "$file" "$sources/${name,,}"
    done
    for program in SETBYTE GETBYTE; do
        (cd "$sources" && nasm -f bin -o "$program.COM" "${program,,}.asm")
        cmp "$sources/$program.COM" "$BATS_FILE_TMPDIR/unpacked/BIN/$program.COM"
    done
}
