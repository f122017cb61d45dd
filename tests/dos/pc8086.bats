#!/usr/bin/env bats
# The DOS programs on pc8086, an emulated PC that behaves as an 8086 and
# emulates just the DOS and BIOS calls they make. Each run gives the exact
# command tail, DOS version, memory block and screen, and the report tells
# how the program ended and what it left behind.

bats_require_minimum_version 1.5.0

load helpers

PC8086=${PC8086:-$BATS_TEST_DIRNAME/../../build/tests/pc8086}
REPORT="Error 6 at pgm-ctr: 356"

# Runs PROGRAM (setbyte, getbyte or a .COM file) on the PC with the options
# after it: `status` is 0 when the program ended through DOS or INT 20h,
# `output` the report, and `report[NAME]` its lines that start with NAME,
# without it.
pc() {
    local program=$1 report_line name
    shift
    if [ ! -f "$program" ]; then program=$DOS_BUILD/$program.com; fi
    status=0
    output=$(timeout 10 "$PC8086" "$@" "$program") || status=$?
    mapfile -t lines <<<"$output"
    declare -gA report=()
    for report_line in "${lines[@]}"; do
        if [ -z "$report_line" ]; then continue; fi
        name=${report_line%% *}
        report[$name]+=${report[$name]+$'\n'}${report_line#* }
    done
}

# Fails, showing the run (described by `context`), unless the report's
# line NAME reads VALUE.
expect() {
    [ "${report[$1]-}" = "$2" ] || {
        printf '%s: %s is "%s", expected "%s"\n%s\n' "${context:-}" "$1" "${report[$1]-}" "$2" "$output"
        return 1
    }
}

# The changed screen rows, as the report gives them: "row N TEXT" and
# "attributes N RUNS" lines.
changed_rows() {
    grep -E '^(row|attributes) ' <<<"$output" || true
}

# A screen of 25 rows in attribute 1Fh, the TEXT given for some as ROW,TEXT.
painted_screen() {
    local row text given
    screen=()
    for row in $(seq 0 24); do
        text=""
        for given in "$@"; do if [ "${given%%,*}" = "$row" ]; then text=${given#*,}; fi; done
        screen+=(--row "$row,1F,$text")
    done
}

repeat() {
    printf "$1%.0s" $(seq "$2")
}

# Assembles the 8086 source on standard input (after `cpu CPU`) into NAME.com.
assemble() {
    { echo "cpu $2"; echo 'org 100h'; cat; } > "$BATS_TEST_TMPDIR/$1.asm"
    nasm -f bin -o "$BATS_TEST_TMPDIR/$1.com" "$BATS_TEST_TMPDIR/$1.asm"
}

@test "command tails: the digits are one run, only 0 to 255 is stored" {
    # The shell words of the table, as DOS passes them: a blank, then the
    # words joined by blanks. A row longer than the tail area cannot reach a
    # DOS program so; its tail without the blank is among the exact tails.
    while IFS='|' read -r expected words; do
        eval "set -- $words"
        tail=""
        (( $# == 0 )) || tail=" $*"
        (( ${#tail} <= 127 )) || continue
        context="setbyte with the tail '$tail'"
        pc setbyte --cell 123 --tail "$tail"
        expect end 4Ch
        expect exit 0
        expect cell "$expected 90"
        expect output ""
    done < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
}

@test "exact command tails: the whole 127 bytes, any byte, any length byte" {
    # tail in printf's escapes | length byte (empty: the tail's length) | the cell afterwards, from 123
    cases=(
        "$(repeat x 126)7||7"             # the full 127 bytes, a digit in the last
        "$(repeat 9 127)||123"            # 127 digits: an overflow, nothing stored
        "$(repeat 0 126)7||7"             # 126 zeros count against no limit
        "1$(repeat x 125)2|200|12"        # a length above 127 reads all 127 bytes
        "1$(repeat x 125)2|128|12"
        '\t5||5'                          # a tab first
        ' 4\x002||4'                      # the scan stops at a NUL
        ' \x0042||123'                    # nothing before the NUL
        ' 4\r2||42'                       # a CR inside is a byte like any other
        ' 42   ||42'                      # trailing blanks
        ' 42|2|4'                         # only as many bytes as the length byte says
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r tail length expected <<<"$case"
        printf '%b' "$tail" > "$BATS_TEST_TMPDIR/tail"
        context="setbyte with the tail '$tail' and the length byte '$length'"
        pc setbyte --cell 123 --tail-file "$BATS_TEST_TMPDIR/tail" ${length:+--tail-length "$length"}
        expect end 4Ch
        expect cell "$expected 90"
        expect output ""
    done
}

@test "setbyte runs from DOS 2.0 on; below, it writes only its version message and ends through function 00h" {
    # DOS version | the end | what setbyte writes through DOS | the cell afterwards, from 9
    for case in '1.0|00h|Requires DOS 2/3.XX|9' '1.10|00h|Requires DOS 2/3.XX|9' \
                '2.0|4Ch||42' '3.30|4Ch||42'; do
        IFS='|' read -r version end message cell <<<"$case"
        context="setbyte 42 on DOS $version"
        pc setbyte --dos "$version" --cell 9 --tail " 42"
        expect end "$end"
        expect exit 0
        expect output "$message"
        expect cell "$cell 90"
        [ -z "$(changed_rows)" ]
    done
}

@test "getbyte ends with the cell's byte for every value, whatever its tail" {
    for value in $(seq 0 255); do
        context="getbyte with the cell at $value"
        pc getbyte --cell "$value" --tail " 7"
        expect end 4Ch
        expect exit "$value"
        expect cell "$value 90"
    done
}

@test "getbyte on DOS 1, where function 4Ch returns, ends through INT 20h" {
    for version in 1.0 1.10; do
        context="getbyte on DOS $version"
        pc getbyte --dos "$version" --cell 77
        expect end 20h
        expect cell "77 90"
        expect output ""
    done
}

@test "the report: a new row from column 0 in attribute 07h, the cursor after it, nothing through DOS" {
    # cursor at start | rows given, as ROW,TEXT joined by "+" | the changed rows
    # afterwards, their "row" and "attributes" lines joined by ";" | cursor afterwards
    cases=(
        "0,9|0,first row|row 1 $REPORT;attributes 1 07*23 1F*57|1 23"
        "1,0|0,first row|row 2 $REPORT;attributes 2 07*23 1F*57|2 23"
        "24,10|0,top row+24,bottom row|row 0 ;attributes 0 1F*80;row 23 bottom row;attributes 23 1F*80;row 24 $REPORT;attributes 24 07*23 1F*57|24 23"
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r cursor rows expected_rows expected_cursor <<<"$case"
        IFS=+ read -r -a given <<<"$rows"
        painted_screen "${given[@]}"
        context="setbyte 99999 with the cursor at $cursor"
        pc setbyte --cell 8 --tail " 99999" --cursor "$cursor" "${screen[@]}"
        expect end 4Ch
        expect exit 0
        expect cell "8 90"
        expect output ""
        expect cursor "$expected_cursor"
        [ "$(changed_rows)" = "$(tr ';' '\n' <<<"$expected_rows")" ] || {
            echo "$context"; echo "$output"; return 1; }
    done
}

@test "every value above 32767 is reported and stores nothing, whichever check of the conversion finds it" {
    # Past 32767 (the sign), past 65535 in the multiply or in the add, a
    # wrap with digits after it, the longest string of digits.
    for tail in 32768 0032768 65535 65536 65539 65540 70000 99999 100000 655360 655369 \
                "$(repeat 9 126)"; do
        context="setbyte $tail"
        pc setbyte --cell 8 --tail " $tail"
        expect end 4Ch
        expect cell "8 90"
        expect output ""
        expect row "1 $REPORT"
        expect cursor "1 23"
    done
}

@test "values that store or do nothing write nothing, on the screen or through DOS" {
    # The empty tail too (length 0, then its CR), though digits follow its
    # CR in the tail area.
    for tail in ' 32767' ' 256' ' 42' ' abc' ' 0' ''; do
        context="setbyte with the tail '$tail'"
        pc setbyte --tail "$tail"
        expect end 4Ch
        expect output ""
        [ -z "$(changed_rows)" ]
    done
}

@test "interrupts are on at every DOS and BIOS call, on every path of both programs" {
    # The PC counts a call made after CLI.
    printf 'cli\nmov ax, 4C00h\nint 21h\n' | assemble interrupts_off 8086
    pc "$BATS_TEST_TMPDIR/interrupts_off.com"
    expect calls-with-interrupts-off 1
    too_little=$(( $(needed_paragraphs setbyte) - 1 ))
    # program | its options, as shell words | the end
    for case in "setbyte|--tail ' 42'|4Ch" "setbyte|--tail ' 99999'|4Ch" "setbyte|--tail ''|4Ch" \
                "setbyte|--paragraphs $too_little|00h" "setbyte|--dos 1.0|00h" \
                "getbyte||4Ch" "getbyte|--dos 1.0|20h"; do
        IFS='|' read -r program options end <<<"$case"
        eval "options=($options)"
        context="$program ${options[*]}"
        pc "$program" "${options[@]}"
        expect end "$end"
        expect calls-with-interrupts-off 0
    done
}

@test "setbyte in a block of just its stated need stores the longest digit string while interrupts fill its stack" {
    # A blank, 123 zeros and 250: the tail area full, 126 digits. An
    # interrupt at every boundary takes the 256 bytes of stack room but the
    # 2 that the call of the conversion holds.
    context="setbyte in $(needed_paragraphs setbyte) paragraphs"
    pc setbyte --paragraphs "$(needed_paragraphs setbyte)" --interrupt-stack 254 --cell 9 \
        --tail " $(printf '%0123d' 0)250"
    expect end 4Ch
    expect cell "250 90"
    expect output ""
}

# Runs PROGRAM with the tail ' 250' and the cell at the block's size modulo
# 256 for each block of FIRST to LAST paragraphs, with the options after
# LAST (a --tail among them replaces ' 250'). Each run must end as the
# loader's refusal below some size and, from there on, as expect_run
# (defined by the test) says, with no fault. Counts the runs in `refused`
# and `loaded`; prints each run that did not end so.
sweep() {
    local program=$1 first=$2 last=$3 paragraphs wrong=()
    shift 3
    refused=0 loaded=0
    for paragraphs in $(seq "$first" "$last"); do
        cell=$(( paragraphs % 256 ))
        pc "$program" --paragraphs "$paragraphs" --cell "$cell" --tail " 250" "$@"
        if [ "${report[end]}" = "exec-error 8" ] && (( loaded == 0 )); then
            refused=$(( refused + 1 ))
            continue
        fi
        loaded=$(( loaded + 1 ))
        expect_run || wrong+=("$paragraphs paragraphs: $(tr '\n' ' ' <<<"$output")")
    done
    (( loaded > 0 )) || wrong+=("no run loaded")
    (( ${#wrong[@]} == 0 )) || { printf '%s\n' "${wrong[@]}"; return 1; }
}

@test "setbyte with little memory: Program too big below its need, a store from there on, never a write outside its block" {
    too_big=0 stored=0
    expect_run() {
        [ "${report[exit]}" = 0 ] || return 1
        if [ "${report[end]}" = 00h ]; then
            (( stored == 0 )) || return 1
            too_big=$(( too_big + 1 ))
            [ "${report[output]}" = "Program too big" ] && [ "${report[cell]}" = "$cell 90" ]  # predicate
        else
            stored=$(( stored + 1 ))
            [ "${report[end]}" = 4Ch ] && [ -z "${report[output]}" ] && [ "${report[cell]}" = "250 90" ]  # predicate
        fi
    }
    sweep setbyte 1 $(( $(needed_paragraphs setbyte) + 16 ))
    (( refused > 0 && too_big > 0 && stored > 0 )) || {
        echo "$refused refused, $too_big too big, $stored stored"; return 1; }
    first_stored=$(( refused + too_big + 1 ))
    (( first_stored == $(needed_paragraphs setbyte) )) || {
        echo "stores from $first_stored paragraphs on, needs $(needed_paragraphs setbyte)"; return 1; }
}

@test "setbyte in a block that DOS grows: a store from the first block that holds the file, interrupts clear of the digits" {
    # DOS grows each block to one larger than setbyte needs. The stack stays
    # where DOS put it, at the old top, until setbyte moves it; interrupts
    # that use 64 bytes of it there would overwrite the end of the longest
    # digit string, 250 after 123 zeros.
    expect_run() { [ "${report[end]}" = 4Ch ] && [ -z "${report[output]}" ] && [ "${report[cell]}" = "250 90" ]; }  # predicate
    largest=$(( $(needed_paragraphs setbyte) + 16 ))
    sweep setbyte 1 "$largest" --largest "$largest" --interrupt-stack 64 --tail " $(printf '%0123d' 0)250"
    (( refused > 0 ))
}

@test "started as DOSBox starts them, SP at FFFEh over a smaller block: no interrupt frame outside the block" {
    # An interrupt that uses 64 bytes of the stack at every boundary after
    # the first, which is the loader's; DOS grows setbyte's block or not.
    interrupts=(--stack-at-segment-top --interrupt-stack 64)
    expect_run() {
        [ "${report[exit]}" = 0 ] || return 1
        case ${report[end]} in
        00h) [ "${report[output]}" = "Program too big" ] && [ "${report[cell]}" = "$cell 90" ] ;;  # predicate
        4Ch) [ -z "${report[output]}" ] && [ "${report[cell]}" = "250 90" ] ;;
        *) return 1 ;;
        esac
    }
    largest=$(( $(needed_paragraphs setbyte) + 16 ))
    sweep setbyte 1 "$largest" "${interrupts[@]}"
    sweep setbyte 1 "$largest" "${interrupts[@]}" --largest "$largest"
    expect_run() {
        [ "${report[end]}" = 4Ch ] && [ "${report[exit]}" = "$cell" ] && [ "${report[cell]}" = "$cell 90" ]
    }
    sweep getbyte 1 40 "${interrupts[@]}"
}

@test "getbyte with little memory: returns the cell as soon as DOS loads it, never a write outside its block" {
    expect_run() {
        [ "${report[end]}" = 4Ch ] && [ "${report[exit]}" = "$cell" ] && [ "${report[cell]}" = "$cell 90" ]
    }
    sweep getbyte 1 40
    (( refused > 0 )) || { echo "DOS loaded getbyte in every run"; return 1; }
}

@test "blocks of 64 KiB and a little more: the stack at the top of the segment" {
    expect_run() { [ "${report[end]}" = 4Ch ] && [ "${report[cell]}" = "250 90" ]; }
    sweep setbyte 4090 4110
    (( refused == 0 ))
    expect_run() { [ "${report[end]}" = 4Ch ] && [ "${report[exit]}" = "$cell" ]; }
    sweep getbyte 4090 4110
    (( refused == 0 ))
}

@test "the README's instruction counts are what the PC measures" {
    instructions() { pc "$@"; echo "${report[instructions]}"; }
    # what the README says | what it says it of
    for case in "$(readme_says 'GETBYTE runs [0-9]*')|$(instructions getbyte)" \
                "$(readme_says '"setbyte 42" [0-9]*')|$(instructions setbyte --tail " 42")" \
                "$(readme_says '"setbyte 99999" [0-9]*')|$(instructions setbyte --tail " 99999")"; do
        [ -n "${case%|*}" ] && [ "${case%|*}" = "${case#*|}" ] || {
            echo "the README says '${case%|*}', measured '${case#*|}'"; return 1; }
    done
}

# The PC's own checks, on small programs of the shape `INSTRUCTIONS`, then
# the end through function 4Ch.
end_after() {
    printf '%b\nmov ax, 4C00h\nint 21h\n' "$2" | assemble "$1" "${3:-8086}"
}

@test "the PC refuses each executed instruction that an 8086 lacks, and says where" {
    end_after legal 'pushf\npopf\nshl ax, 1\nshl ax, cl\nmov bx, cs\nmov es, ax\nmov ds, bx\nrep movsb\nes lodsb\nlock inc byte [0FEh]\npush sp\npop ax'
    pc "$BATS_TEST_TMPDIR/legal.com"
    expect end 4Ch
    # After a 3-byte MOV at 100h: the instruction | the first bytes the report names
    for case in 'push 1|6A 01' 'push 1234h|68 34' 'shl ax, 2|C1 E0' 'enter 0, 0|C8 00' 'leave|C9 B8' \
                'pusha|60 B8' 'popa|61 B8' 'bound ax, [bx]|62 07' 'imul ax, bx, 3|6B C3' 'insb|6C B8' \
                'outsw|6F B8' 'mov eax, ebx|66 89' 'mov al, [esi]|67 8A' 'mov al, [fs:0]|64 A0' \
                'mov al, [gs:0]|65 A0' 'mov fs, ax|8E E0' 'mov ax, gs|8C E8' 'movzx ax, bl|0F B6' \
                'es mov eax, ebx|66 89' 'rep insb|6C B8' 'db 0D6h|D6 B8' 'db 0F1h|F1 B8'; do
        instruction=${case%|*}
        end_after bad "mov ax, 1234h\n$instruction" 386
        context=$instruction
        pc "$BATS_TEST_TMPDIR/bad.com"
        (( status == 1 ))
        expect end refused
        [[ "${report[fault]}" == "1000:0103 ${case#*|}:"* ]] || { echo "$context"; echo "$output"; return 1; }
    done
}

@test "the PC loads as DOS does: the PSP, the tail with its CR, SP at the block's top, memory not cleared" {
    # In a block of 300 paragraphs with the tail " 42": the instructions that
    # leave a byte in AL | that byte, the exit code
    for case in 'mov al, [0]|205' 'mov al, [1]|32' 'mov ax, [2]\nmov bx, cs\nsub ax, bx|44' \
                'mov al, [80h]|3' 'mov al, [81h]|32' 'mov al, [83h]|50' 'mov al, [84h]|13' \
                'mov al, [85h]|55' 'mov al, [200h]|246' 'mov ax, sp\nmov cl, 4\nshr ax, cl|43' \
                'pop ax\nor al, ah|0'; do
        printf '%b\nmov ah, 4Ch\nint 21h\n' "${case%|*}" | assemble load 8086
        context=${case%|*}
        pc "$BATS_TEST_TMPDIR/load.com" --paragraphs 300 --tail " 42"
        expect exit "${case#*|}"
    done
}

@test "the PC reads FLAGS and PUSH SP back as an 8086 does" {
    # Bits 12-15 of FLAGS as pushed, whatever was popped into them.
    end_after flags 'pushf\npop ax\nmov al, ah\nand al, 0F0h\nmov ah, 4Ch\nint 21h'
    end_after popped 'xor ax, ax\npush ax\npopf\npushf\npop ax\nmov al, ah\nand al, 0F0h\nmov ah, 4Ch\nint 21h'
    # PUSH SP stores SP as it is after the push.
    end_after push_sp 'push sp\npop ax\nsub ax, sp\nmov ah, 4Ch\nint 21h'
    for case in flags,240 popped,240 push_sp,254; do
        context=${case%,*}
        pc "$BATS_TEST_TMPDIR/${case%,*}.com"
        expect exit "${case#*,}"
    done
}

@test "the PC stops on a write outside the block, the 6 bytes that an INT pushes included" {
    # In a block of 32 paragraphs, 10000h to 101FFh, with the options given:
    # the instructions | the end | the options. An interrupt comes at every
    # boundary but the one before the first instruction, the loader's.
    for case in 'mov byte [1FFh], 1|4Ch' 'mov byte [200h], 1|fault' 'mov word [1FFh], 1|fault' \
                'mov ax, 0FFFh\nmov es, ax\nmov byte [es:0Fh], 1|fault' \
                'mov ax, 1020h\nmov es, ax\nmov byte [es:0], 1|fault' \
                'xor ax, ax\nmov es, ax\nmov byte [es:472h], 1|4Ch' \
                'xor ax, ax\nmov es, ax\nmov byte [es:473h], 1|fault' \
                'mov ax, 0B800h\nmov es, ax\nmov word [es:0F9Eh], 1|4Ch' \
                'mov ax, 0B800h\nmov es, ax\nmov byte [es:0FA0h], 1|fault' \
                'mov sp, 6\nmov ah, 30h\nint 21h|4Ch' 'mov sp, 5\nmov ah, 30h\nint 21h|fault' \
                'mov sp, 200h\nmov ah, 30h\nint 21h|4Ch' 'mov sp, 201h\nmov ah, 30h\nint 21h|fault' \
                'mov sp, 40h|4Ch|--interrupt-stack 64' 'mov sp, 3Fh|fault|--interrupt-stack 64' \
                'cli\nmov sp, 3Fh|4Ch|--interrupt-stack 64' \
                'cli\nmov sp, 200h\nsti|4Ch|--stack-at-segment-top --interrupt-stack 64' \
                'nop\ncli\nmov sp, 200h|fault|--stack-at-segment-top --interrupt-stack 64' \
                'mov sp, 200h|4Ch|--stack-at-segment-top' \
                'mov bx, 40\nmov ah, 4Ah\nint 21h\nmov byte [27Fh], 1|4Ch|--largest 40' \
                'mov bx, 40\nmov ah, 4Ah\nint 21h\nmov byte [280h], 1|fault|--largest 40' \
                'mov bx, 41\nmov ah, 4Ah\nint 21h\nmov byte [27Fh], 1|fault|--largest 40'; do
        IFS='|' read -r instructions end options <<<"$case"
        end_after write "$instructions"
        context="$instructions $options"
        # shellcheck disable=SC2086 # the options are words of their own
        pc "$BATS_TEST_TMPDIR/write.com" --paragraphs 32 $options
        expect end "$end"
    done
}

@test "the PC's video BIOS keeps only CS, SS, SP and its answers" {
    # After a call, the instructions that leave a byte in AL | that byte
    teletype='mov ah, 0Eh\nmov al, 32\nint 10h'
    for case in "mov si, 7\n$teletype\nmov ax, si|173" "mov bl, 7\n$teletype\nmov al, bl|173" \
                "$teletype\nmov ax, ds|173" "$teletype\nmov ax, es|173" "$teletype\nmov ax, bp|173" \
                "$teletype\nmov ax, sp\nmov al, ah|255" "$teletype\nmov ax, cs\nmov al, ah|16" \
                "$teletype\nmov ax, ss\nmov al, ah|16" 'mov ah, 0Fh\nint 10h|3' 'mov ah, 0Fh\nint 10h\nmov al, bh|0'; do
        printf '%b\nmov ah, 4Ch\nint 21h\n' "${case%|*}" | assemble bios 8086
        context=${case%|*}
        pc "$BATS_TEST_TMPDIR/bios.com"
        expect exit "${case#*|}"
    done
}

@test "the PC stops a program that runs forever, and one that asks for what it does not emulate" {
    # the instructions | the end | the start of the fault's reason
    for case in 'jmp $|steps|still running' 'mov ah, 02h\nint 21h|fault|INT 21h function 02h' \
                'int 16h|fault|INT 16h' 'in al, 60h|fault|port 0060h' \
                'mov ah, 0Eh\nmov bh, 1\nint 10h|fault|INT 10h function 0Eh on page 1' \
                'xor bl, bl\ndiv bl|fault|processor exception 0'; do
        IFS='|' read -r instructions end reason <<<"$case"
        end_after other "$instructions"
        context=$instructions
        pc "$BATS_TEST_TMPDIR/other.com" --steps 1000
        expect end "$end"
        [[ "${report[fault]}" == 1000:????" $reason"* ]] || { echo "$context"; echo "$output"; return 1; }
    done
}
