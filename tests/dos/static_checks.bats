#!/usr/bin/env bats
# The DOS programs as files, without running them: their sizes, their
# instructions and the README's figures for them. Needs only nasm, which
# builds them, and objdump, which disassembles them.

load helpers

CHECK_8086=$BATS_TEST_DIRNAME/../dos-tools/checks/check-8086

# objdump disassembles 8086 code where binutils is built for x86 (any
# architecture's binutils-multiarch is).
needs_8086_disassembler() {
    printf '\x90' > "$BATS_TEST_TMPDIR/nop.bin"
    objdump -D -b binary -m i8086 "$BATS_TEST_TMPDIR/nop.bin" >/dev/null 2>&1 ||
        skip "needs an objdump that disassembles 8086 code (Debian: binutils-multiarch)"
}

@test "the programs stay within their budgets: getbyte.com 32 bytes, setbyte.com 512 bytes, one sector" {
    getbyte=$(wc -c < "$DOS_BUILD/getbyte.com") setbyte=$(wc -c < "$DOS_BUILD/setbyte.com")
    (( getbyte <= 32 && setbyte <= 512 )) || { echo "getbyte $getbyte, setbyte $setbyte"; return 1; }
}

@test "the README's sizes and memory need are the build's" {
    # what the README says | what it says it of
    for case in "$(readme_says 'GETBYTE.COM [0-9]* bytes')|$(wc -c < "$DOS_BUILD/getbyte.com")" \
                "$(readme_says 'SETBYTE.COM [0-9]* bytes')|$(wc -c < "$DOS_BUILD/setbyte.com")" \
                "$(readme_says 'block of [0-9]* paragraphs')|$(needed_paragraphs setbyte)" \
                "$(readme_says '[0-9]* bytes: the PSP')|$(( $(needed_paragraphs setbyte) * 16 ))"; do
        [ -n "${case%|*}" ] && [ "${case%|*}" = "${case#*|}" ] || {
            echo "the README says '${case%|*}', the build has '${case#*|}'"; return 1; }
    done
}

@test "every instruction of both programs is an 8086 instruction" {
    needs_8086_disassembler
    for program in setbyte getbyte; do
        "$CHECK_8086" "$DOS_BUILD/$program.com"
    done
}

@test "the 8086 check finds each instruction that an 8086 lacks, and checks all the code" {
    needs_8086_disassembler
    # A program of the same shape: code in .text, with INSTRUCTION last,
    # then data that disassembles as no instruction at all.
    check() {
        printf 'org 100h\nsection .text\nstart: int 20h\n%s\n' "$1" > "$BATS_TEST_TMPDIR/t.asm"
        printf 'section .data follows=.text align=1\ndb 0Fh, 0FFh, 66h\n' >> "$BATS_TEST_TMPDIR/t.asm"
        (cd "$BATS_TEST_TMPDIR" && nasm -f bin --before "[map all t.map]" -o t.com t.asm) || return 3
        "$CHECK_8086" "$BATS_TEST_TMPDIR/t.com"
    }
    check $'pushf\npopf\nshl ax, 1\nshl ax, cl\nmov bx, cs\nmov es, ax\nrep movsb\npush sp\njz start'
    for instruction in 'mov eax, ebx' 'mov al, [esi]' 'movzx esp, sp' 'mov al, [fs:0]' \
        'mov fs, ax' 'mov ax, gs' 'push byte 1' 'push word 1234h' 'shl ax, 2' 'enter 0, 0' \
        'leave' 'pusha' 'popa' 'bound ax, [bx]' 'imul ax, ax, 3' 'insb' 'outsw' \
        'es mov eax, ebx' 'jz near start' 'salc' 'pop cs'; do
        run -1 check "$instruction"
    done
    # Bytes that the map leaves out of every section are not checked: refused.
    check nop
    printf '\x66' >> "$BATS_TEST_TMPDIR/t.com"
    run -2 "$CHECK_8086" "$BATS_TEST_TMPDIR/t.com"
}
