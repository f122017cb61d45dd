#!/usr/bin/env bats
# The FreeDOS package: what a DOS user installs with FreeDOS's package
# tools, or unpacks.

load ../lib/archive

PACKAGE=SETBYTE.ZIP
# Who the build names as the package's author (cmake/maintainer.cmake).
PUBLISHER_NAME="DOS Publisher"
PUBLISHER_ADDRESS=dos-publisher@example.net

setup_file() {
    DEBFULLNAME=$PUBLISHER_NAME DEBEMAIL=$PUBLISHER_ADDRESS SETBYTE_PRIMARY_SITE=https://example.net/dos/ \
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
        # shellcheck disable=SC2018,SC2019 # DOS names are ASCII
        name=$(basename "$source" | tr a-z A-Z)
        cmp <(tr -d '\r' <"$unpacked/SOURCE/SETBYTE/$name") "$SOURCE_DIR/$source"
    done
}

@test "every name in the package, folders included, is 8.3 in capitals" {
    run unzip -Z1 "$(archive_file dos "$PACKAGE")"
    [ "$status" -eq 0 ]
    [ -n "$output" ]
    wrong=$(tr '/' '\n' <<<"$output" | grep -v '^$' | grep -vxE '[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?') &&
        { echo "not 8.3 in capitals: $wrong"; return 1; }
    return 0
}

@test "every entry is made as a DOS tool makes it: MS-DOS, DOS attributes, no extra field, no data descriptor, deflated" {
    # zipinfo -v: a paragraph for each entry of the central directory. Each
    # entry's facts, one line each: its name, its system, whether a data
    # descriptor follows it, its extra field's length, its method, its sizes.
    run zipinfo -v "$(archive_file dos "$PACKAGE")"
    [ "$status" -eq 0 ]
    facts=$(awk -F': *' '
        /^Central directory entry #/ { getline; getline; getline; name = $0; sub(/^ */, "", name) }
        /file system or operating system of origin/ { origin = $2 }
        /extended local header/ { descriptor = $2 }
        /compression method/ { method = $2 }
        /compressed size/ && !/uncompressed/ { packed = $2 + 0 }
        /uncompressed size/ { size = $2 + 0 }
        /length of extra field/ { extra = $2 + 0 }
        /non-MSDOS external file attributes/ { unix = $2 }
        /MS-DOS file attributes/ { print name "|" origin "|" descriptor "|" extra "|" method "|" unix "|" size "|" packed }
        ' <<<"$output")
    [ "$(wc -l <<<"$facts")" -eq 14 ] || { echo "$facts"; return 1; }
    wrong=$(awk -F'|' '
        $2 != "MS-DOS, OS/2 or NT FAT" || $3 != "no" || $4 != 0 || $6 != "000000 hex" { print; next }
        # Folders and files too small to shrink are stored; every other file deflated.
        $1 ~ /\/$/ || $7 < 64 { if ($5 != "none (stored)") print; next }
        $5 !~ /^deflated/ || $8 >= $7 { print }' <<<"$facts") &&
        [ -n "$wrong" ] && { echo "not as a DOS tool makes it:"; echo "$wrong"; return 1; }
    return 0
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

@test "the software-map entry has FreeDOS's fields in order, this release's version and date, its publisher" {
    entry=$(tr -d '\r' <"$BATS_FILE_TMPDIR/unpacked/APPINFO/SETBYTE.LSM")
    # The fields start their lines; no line goes on with the field before,
    # which a reader that takes a field's first line would cut.
    # shellcheck disable=SC2001 # each line of the entry cut, which an expansion would not do
    fields=$(sed 's/:.*//' <<<"$entry")
    [ "$fields" = "$(printf '%s\n' Begin3 Title Version Entered-date Description Summary Keywords Author \
        Maintained-by Primary-site Platforms Copying-policy End)" ] || { echo "$entry"; return 1; }
    value() { sed -n "s/^$1: *//p" <<<"$entry"; }
    [ "$(value Version)" = "$SETBYTE_VERSION" ]
    release=$(sed -n 's/^## [^ ]* (\(.*\))$/\1/p' "$SOURCE_DIR/CHANGELOG.md" | head -n 1)
    [ "$(value Entered-date)" = "$release" ]
    [ "$(value Platforms)" = DOS ]
    [ "$(value Copying-policy)" = "$(head -n 1 "$SOURCE_DIR/LICENSE")" ]
    [ "$(value Author)" = "$PUBLISHER_NAME <$PUBLISHER_ADDRESS>" ]
    [ "$(value Maintained-by)" = "$PUBLISHER_NAME <$PUBLISHER_ADDRESS>" ]
    [ "$(value Primary-site)" = https://example.net/dos/ ]
    for field in Title Description Summary Keywords; do
        [ -n "$(value "$field")" ] || { echo "$field is empty"; return 1; }
    done
}

@test "the README's lines to assemble the programs again work in SOURCE\\SETBYTE as unpacked" {
    # The lines are the same on DOS and here, where capitals and small
    # letters differ: the include must be named as the package names it.
    unpacked="$BATS_FILE_TMPDIR/unpacked"
    sources="$BATS_TEST_TMPDIR/SETBYTE"
    cp -R "$unpacked/SOURCE/SETBYTE" "$sources"
    mapfile -t commands < <(tr -d '\r' <"$unpacked/DOC/SETBYTE/README.TXT" | tr -s ' \n' '  ' |
        grep -o '"nasm [^"]*"' | tr -d '"')
    [ "${#commands[@]}" -eq 2 ] || { printf 'the README gives: %s\n' "${commands[@]}"; return 1; }
    for command in "${commands[@]}"; do
        read -r -a words <<<"$command"
        (cd "$sources" && "${words[@]}") || { echo "failed: $command"; return 1; }
    done
    for program in SETBYTE GETBYTE; do
        cmp "$sources/$program.COM" "$unpacked/BIN/$program.COM"
    done
}
