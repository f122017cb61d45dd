#!/usr/bin/env bats
# The DOS programs in real DOS batch files, under DOSBox. A run is judged
# only by the files its batch wrote (OUT.TXT, ending with END) and by a
# time-out: DOSBox's own exit code says nothing, and a DOSBox that hangs
# ignores SIGTERM.

bats_require_minimum_version 1.5.0

load helpers

DOS_TOOLS=${DOS_TOOLS:-$BATS_TEST_DIRNAME/../../build/dos-tools}
REPORT="Error 6 at pgm-ctr: 356"

# Drive C: the programs, the test tools and RECORD.BAT.
make_drive() {
    drive="$BATS_TEST_TMPDIR/c"
    mkdir -p "$drive"
    cp "$DOS_BUILD/setbyte.com" "$DOS_BUILD/getbyte.com" "$DOS_TOOLS/screen.com" \
        "$DOS_TOOLS/launch.com" "$drive"
    write_record_batch
}
setup_steps+=(make_drive)

# Lines on standard input, as a DOS text file.
dos_text() {
    sed 's/$/\r/'
}

# RECORD.BAT NAME appends "NAME VALUE" to OUT.TXT, VALUE being the exit code
# of the program before, found with IF ERRORLEVEL (which means "or higher").
write_record_batch() {
    {
        echo '@echo off'
        for value in $(seq 255 -1 1); do echo "if errorlevel $value goto v$value"; done
        echo 'echo %1 0 >> OUT.TXT'
        echo 'goto end'
        for value in $(seq 255 -1 1); do
            printf ':v%s\necho %%1 %s >> OUT.TXT\ngoto end\n' "$value" "$value"
        done
        echo ':end'
    } | dos_text > "$drive/RECORD.BAT"
}

# Runs the batch lines on standard input as TEST.BAT in a fresh DOSBox.
run_dos() {
    { echo '@echo off'; cat; echo 'echo END >> OUT.TXT'; } | dos_text > "$drive/TEST.BAT"
    cat > "$BATS_TEST_TMPDIR/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
mount c "$drive"
c:
call TEST.BAT
exit
CONF
    mkdir -p "$BATS_TEST_TMPDIR/home"
    HOME="$BATS_TEST_TMPDIR/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout -s KILL 120 dosbox -conf "$BATS_TEST_TMPDIR/dosbox.conf" </dev/null >/dev/null 2>&1 || true
    # shellcheck disable=SC2015 # the block runs when either check fails, as meant
    [ -f "$drive/OUT.TXT" ] && [ "$(tail -n 1 "$drive/OUT.TXT" | tr -d '\r ')" = END ] || {
        echo "the batch did not finish"; return 1; }
}

# OUT.TXT without its END line, trailing blanks and line ends.
recorded() {
    sed '$d' "$drive/OUT.TXT" | tr -d '\r' | sed 's/ *$//'
}

# Reads DUMP.BIN, which SCREEN.COM wrote: sets `cursor` to "ROW COLUMN",
# `reset_flag` to the bytes at 0472h and 0473h, and `screen` to the bytes of
# the text screen, as numbers.
read_dump() {
    local bytes
    read -r -a bytes <<<"$(od -An -tu1 -v "$drive/DUMP.BIN" | tr '\n' ' ')"
    cursor="${bytes[0]} ${bytes[1]}"
    reset_flag="${bytes[2]} ${bytes[3]}"
    screen=("${bytes[@]:4}")
}

# The text of screen row ROW (0-based), without trailing blanks.
row_text() {
    local text="" column
    for column in $(seq 0 79); do
        # shellcheck disable=SC2059 # the format is the octal escape of the byte
        text+=$(printf "\\$(printf '%03o' "${screen[($1 * 80 + column) * 2]}")")
    done
    printf '%s' "$text" | sed 's/ *$//'
}

# The attributes of COUNT characters of row ROW from COLUMN on, as one
# word of two-digit hex numbers.
row_attributes() {
    local column out=""
    for column in $(seq "$2" $(( $2 + $3 - 1 ))); do
        out+=$(printf '%02X' "${screen[($1 * 80 + column) * 2 + 1]}")
    done
    echo "$out"
}

repeat() {
    local i out=""
    for i in $(seq "$2"); do out+="$1"; done
    echo "$out"
}

@test "command tails through the real PSP: the digits are one run, only 0 to 255 is stored" {
    # tail|the cell afterwards, starting from 123. First the shell words of
    # the table shared with the other systems, joined by blanks; then tails
    # of DOS's own. Each tail is typed in the batch file, and given as it
    # reaches the program (with the shell's separating blank) through
    # LAUNCH.COM too. Tails after = are given only through LAUNCH.COM, in
    # printf's escapes, exactly: DOSBox's shell cuts a tail at 126 bytes and
    # drops trailing blanks.
    # A row longer than the tail area (127 bytes with the blank) cannot
    # reach a DOS program; its tail without the blank is among DOS's own.
    cases=()
    while IFS='|' read -r expected words; do
        eval "set -- $words"
        words="$*"
        if (( ${#words} < 127 )); then cases+=("$words|$expected"); fi
    done < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
    # The longest typed tail is the longest that the shell passes on (119
    # bytes with its leading blank), with a digit in its last byte.
    full="=$(repeat x 126)7"        # the full 127 bytes, a digit in the last
    [ "$(printf '%b' "${full:1}" | wc -c)" -eq 127 ]
    cases+=(
        $'4\t2|42'
        "$(repeat x 117)7|7"
        "$full|7"
        "=$(repeat 9 127)|123"      # 127 digits: an overflow, nothing stored
        "=$(repeat 0 126)7|7"       # 126 zeros count against no limit
        '= 42   |42'                # trailing blanks
        '=\t5|5'                    # a tab first
        '= 4\x002|4'                # the scan stops at a NUL
        '= \x0042|123'              # nothing before the NUL
        '= 4\r2|42'                 # a CR inside is a byte like any other
    )
    for i in "${!cases[@]}"; do
        tail=${cases[$i]%|*}
        if [ "${tail:0:1}" = = ]; then
            printf '%b' "${tail:1}" > "$drive/T$i.BIN"
        else
            printf ' %s' "$tail" > "$drive/T$i.BIN"
            printf 'setbyte 123\nsetbyte %s\ncall RECORD.BAT s%s\ngetbyte\ncall RECORD.BAT g%s\n' \
                "$tail" "$i" "$i"
        fi
        printf 'setbyte 123\nlaunch setbyte.com T%s.BIN\ncall RECORD.BAT ls%s\n' "$i" "$i"
        printf 'getbyte\ncall RECORD.BAT lg%s\n' "$i"
    done | run_dos
    expected=$(for i in "${!cases[@]}"; do
        # a typed tail is run from the batch file too
        if [ "${cases[$i]:0:1}" != = ]; then
            printf 's%s 0\ng%s %s\n' "$i" "$i" "${cases[$i]##*|}"
        fi
        printf 'ls%s 0\nlg%s %s\n' "$i" "$i" "${cases[$i]##*|}"
    done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
}

@test "a store writes the byte at 0000:0472 and leaves the one at 0473h alone" {
    run_dos <<'BATCH'
screen mark
setbyte 171
screen
BATCH
    read_dump
    [ "$reset_flag" = "171 90" ]
}

@test "values last across runs and other commands; getbyte ignores its arguments" {
    run_dos <<'BATCH'
setbyte 200
ver
dir > NUL
getbyte 7
call RECORD.BAT a
getbyte
call RECORD.BAT b
setbyte 0
getbyte
call RECORD.BAT c
setbyte 255
getbyte
call RECORD.BAT d
BATCH
    [ "$(recorded)" = "$(printf 'a 200\nb 200\nc 0\nd 255')" ]
}

@test "the report: a new row from column 1, attribute 07h, cursor after it, not redirected" {
    printf 'first row' > "$drive/ROW.TXT"
    run_dos <<'BATCH'
setbyte 8
cls
type ROW.TXT
screen paint
setbyte 99999 > STDOUT.TXT
screen
setbyte 99999
call RECORD.BAT setbyte
getbyte
call RECORD.BAT cell
BATCH
    read_dump
    [ "$(row_text 0)" = "first row" ]
    [ "$(row_attributes 0 0 80)" = "$(repeat 1F 80)" ]
    [ "$(row_text 1)" = "$REPORT" ]
    [ "$(row_attributes 1 0 23)" = "$(repeat 07 23)" ]
    [ "$(row_attributes 1 23 57)" = "$(repeat 1F 57)" ]
    [ "$cursor" = "1 23" ]
    [ ! -s "$drive/STDOUT.TXT" ]
    [ "$(recorded)" = "$(printf 'setbyte 0\ncell 8')" ]
}

@test "the report starts a new row even when the cursor is already in column 1" {
    run_dos <<'BATCH'
cls
echo first row
setbyte 32768
screen
BATCH
    read_dump
    [ "$(row_text 0)" = "first row" ]
    [ "$(row_text 1)" = "" ]
    [ "$(row_text 2)" = "$REPORT" ]
    [ "$cursor" = "2 23" ]
}

@test "the report from the bottom row scrolls the screen up" {
    printf 'bottom row' > "$drive/ROW.TXT"
    { echo cls; echo 'echo top row'; for _ in $(seq 23); do echo 'echo.'; done
      echo 'type ROW.TXT'; echo 'setbyte 99999'; echo screen; } | run_dos
    read_dump
    [ "$(row_text 0)" = "" ]
    [ "$(row_text 23)" = "bottom row" ]
    [ "$(row_text 24)" = "$REPORT" ]
    [ "$cursor" = "24 23" ]
}

@test "values that store or do nothing write nothing" {
    run_dos <<'BATCH'
setbyte 32767 > A.TXT
setbyte 256 > B.TXT
setbyte 42 > C.TXT
setbyte abc > D.TXT
BATCH
    for file in A B C D; do [ ! -s "$drive/$file.TXT" ]; done
}

@test "setbyte runs from DOS 2.0 on; below, it writes only its version message and touches nothing" {
    # DOS version | what setbyte writes | the cell afterwards, from 9
    cases=('1 0|Requires DOS 2/3.XX|9' '1 10|Requires DOS 2/3.XX|9' '2 0||42' '3 30||42')
    for i in "${!cases[@]}"; do
        printf 'setbyte 9\nver set %s\nsetbyte 42 > M%s.TXT\ncall RECORD.BAT s%s\n' \
            "${cases[$i]%%|*}" "$i" "$i"
        printf 'ver set 5 0\ngetbyte\ncall RECORD.BAT c%s\n' "$i"
    done | run_dos
    expected=$(for i in "${!cases[@]}"; do printf 's%s 0\nc%s %s\n' "$i" "$i" "${cases[$i]##*|}"; done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
    for i in "${!cases[@]}"; do
        message=${cases[$i]#*|}
        cmp <(printf '%s' "${message%|*}") "$drive/M$i.TXT"
    done
}

# Checks SWEEP.TXT, which LAUNCH.COM wrote for every F from FIRST to LAST:
# DOS refuses the program below some F (the runs counted in `refused`)
# and loads it from there on (counted in `loaded`); then nothing above its
# block changed and each run ended as expect_run (defined by the test, a
# predicate on the run's output, status, cell and block) says. Prints every
# run that did not.
check_sweep() {
    local first=$1 last=$2 line output rest status cell block above
    local expected_free=$first wrong=()
    refused=0 loaded=0
    while IFS= read -r line; do
        line=${line%$'\r'}
        IFS='|' read -r free output rest <<<"$line"
        [ "$free" = "$expected_free" ] || { wrong+=("out of order: $line"); break; }
        expected_free=$(( free + 1 ))
        if [ "$output" = "exec-error 8" ] && [ -z "$rest" ] && (( loaded == 0 )); then # predicate
            refused=$(( refused + 1 ))
            continue
        fi
        loaded=$(( loaded + 1 ))
        read -r status cell block above <<<"$rest"
        [ "$above" = intact ] && (( block > 0 )) && expect_run || wrong+=("$line") # predicate
    done < "$drive/SWEEP.TXT"
    (( expected_free == last + 1 )) || wrong+=("the sweep stopped before $expected_free")
    (( loaded > 0 )) || wrong+=("no run loaded")
    (( ${#wrong[@]} == 0 )) || { printf '%s\n' "${wrong[@]}"; return 1; }
}

@test "setbyte with little memory: stores, or writes just Program too big; nothing above its block changes" {
    needed=$(needed_paragraphs setbyte)
    printf ' 250' > "$drive/T.BIN"
    echo 'launch setbyte.com T.BIN 40 120 > SWEEP.TXT' | run_dos
    too_big=0 stored=0
    expect_run() {
        [ "$status" = 0 ] || return 1
        if (( block < needed )); then
            too_big=$(( too_big + 1 ))
            [ "$output" = "Program too big" ] && [ "$cell" = $(( free % 256 )) ] # predicate
        else
            stored=$(( stored + 1 ))
            [ -z "$output" ] && [ "$cell" = 250 ] # predicate
        fi
    }
    check_sweep 40 120
    # DOSBox loads a .COM program only into a block that holds 256 bytes
    # beyond the file, which is all that setbyte needs: Program too big
    # shows on the 8086 PC (pc8086.bats), which gives any block.
    (( refused > 0 && stored > 0 )) || {
        echo "$refused refused, $too_big too big, $stored stored"; return 1; }
}

@test "getbyte with little memory: returns the cell; nothing above its block changes" {
    printf '' > "$drive/T.BIN"
    echo 'launch getbyte.com T.BIN 20 140 > SWEEP.TXT' | run_dos
    expect_run() {
        [ -z "$output" ] && [ "$status" = $(( free % 256 )) ] && [ "$cell" = "$status" ] # predicate
    }
    check_sweep 20 140
    (( refused > 0 )) || { echo "DOS loaded getbyte in every run"; return 1; }
}

@test "blocks of 64 KiB and a little more: nothing above the block changes" {
    # The child's block is F less its environment copy: F from 4096 on
    # takes it across 64 KiB.
    printf ' 250' > "$drive/T.BIN"
    { echo 'launch setbyte.com T.BIN 4096 4130 > SWEEP.TXT'
      echo 'launch getbyte.com T.BIN 4096 4130 > SWEEP2.TXT'; } | run_dos
    expect_run() { [ -z "$output" ] && [ "$status" = 0 ] && [ "$cell" = 250 ]; } # predicate
    check_sweep 4096 4130
    mv "$drive/SWEEP2.TXT" "$drive/SWEEP.TXT"
    expect_run() { [ -z "$output" ] && [ "$status" = $(( free % 256 )) ] && [ "$cell" = "$status" ]; } # predicate
    check_sweep 4096 4130
}

@test "a start-check message is on the screen as it is in a file: no line end after it" {
    run_dos <<'BATCH'
cls
ver set 1 0
setbyte 42
ver set 5 0
screen
BATCH
    read_dump
    [ "$(row_text 0)" = "Requires DOS 2/3.XX" ]
    [ "$cursor" = "0 19" ]
}
