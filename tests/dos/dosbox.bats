#!/usr/bin/env bats
# The DOS programs in real DOS batch files, under DOSBox. A run is judged
# only by the files its batch wrote (OUT.TXT, ending with END) and by a
# time-out: DOSBox's own exit code says nothing.

bats_require_minimum_version 1.5.0

DOS_BUILD=${DOS_BUILD:-$BATS_TEST_DIRNAME/../../build/dos}
REPORT="Error 6 at pgm-ctr: 356"

setup() {
    drive="$BATS_TEST_TMPDIR/c"
    mkdir -p "$drive"
    cp "$DOS_BUILD/setbyte.com" "$DOS_BUILD/getbyte.com" "$DOS_BUILD/screen.com" "$drive"
    write_record_batch
}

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
        timeout 120 dosbox -conf "$BATS_TEST_TMPDIR/dosbox.conf" </dev/null >/dev/null 2>&1 || true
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
    # tail | the cell afterwards, starting from 123. The last is the longest
    # tail that DOSBox's shell passes on (119 bytes with its leading blank),
    # with a digit in its last byte.
    cases=(
        '42|42' '4 2|42' $'4\t2|42' '-7|7' '+5|5' '3.9|39' '1e3|13' '&H10|10'
        'abc|123' '|123' '0|0' '007|7' '255|255' '256|123' '1,000|123'
        '32767|123' '32768|123' '99999|123' $'\t5|5'
        "$(repeat x 117)7|7"
    )
    for i in "${!cases[@]}"; do
        printf 'setbyte 123\nsetbyte %s\ncall RECORD.BAT s%s\ngetbyte\ncall RECORD.BAT g%s\n' \
            "${cases[$i]%|*}" "$i" "$i"
    done | run_dos
    expected=$(for i in "${!cases[@]}"; do echo "s$i 0"; echo "g$i ${cases[$i]#*|}"; done)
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

@test "on DOS 1.x setbyte writes only its version message and touches nothing" {
    run_dos <<'BATCH'
setbyte 9
ver set 1 0
setbyte 42 > MESSAGE.TXT
call RECORD.BAT setbyte
ver set 5 0
getbyte
call RECORD.BAT cell
BATCH
    cmp <(printf 'Requires DOS 2/3.XX') "$drive/MESSAGE.TXT"
    [ "$(recorded)" = "$(printf 'setbyte 0\ncell 9')" ]
}
