#!/usr/bin/env bats
# The Windows programs in real cmd batch files, under wine. Each batch
# records what ERRORLEVEL held right after each program into out.txt.

bats_require_minimum_version 1.5.0

WINDOWS_BUILD=${WINDOWS_BUILD:-$BATS_TEST_DIRNAME/../../build/windows}

# Commands that may leave wineserver running must not hold bats' own
# output open, hence 3>&- on each.
setup_file() {
    export WINEPREFIX="$BATS_FILE_TMPDIR/prefix" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset DISPLAY SETBYTE_CELL
    mkdir -p "$WINEPREFIX"
    wineserver -p 3>&- </dev/null >/dev/null 2>&1
    # A new prefix takes wine a while; one that never comes fails, not hangs.
    timeout 300 wineboot -i 3>&- </dev/null >/dev/null 2>&1 ||
        { echo "wineboot did not make the prefix ($?)"; return 1; }
}

teardown_file() {
    wineserver -k 3>&- 2>/dev/null || true
}

setup() {
    cp "$WINDOWS_BUILD/setbyte.exe" "$WINDOWS_BUILD/getbyte.exe" "$BATS_TEST_TMPDIR"
    # shellcheck disable=SC2164 # bats fails the set-up on a cd that fails
    cd "$BATS_TEST_TMPDIR"
    rm -f out.txt
}

# Writes the lines given on standard input into test.bat (CRLF) and runs it
# with cmd. A run is judged by out.txt alone: it must end with END.
#
# Now and then (about once in 6000 starts here) wine fails to start a
# program at all; cmd then says "Can't recognize" and sets ERRORLEVEL to
# 9009, which no program of ours can give. Such a run says nothing about
# the programs, so the batch is run again, at most twice.
run_batch() {
    { echo '@echo off'; cat; echo '>>out.txt echo END'; } | sed 's/$/\r/' > test.bat
    # A batch's stores change the folder: each try starts from it as it was.
    local start="$BATS_TEST_TMPDIR.start"
    cp -a . "$start"
    for attempt in 1 2 3; do
        if [ "$attempt" -gt 1 ]; then find . -mindepth 1 -delete && cp -a "$start/." . || return 1; fi
        rm -f out.txt
        timeout 600 wine cmd /c test.bat 3>&- </dev/null >cmd-output.txt 2>&1 || true
        grep -q "Can't recognize" cmd-output.txt || break
        echo "# wine could not start a program (attempt $attempt): $(grep "Can't recognize" cmd-output.txt)" >&3
    done
    rm -rf "$start"
    [ "$(tail -n 1 out.txt | tr -d '\r')" = END ] || { cat cmd-output.txt; return 1; }
}

# Runs a program under wine, detached from bats' pipes (wine may start its
# services, which outlive the program), and sets `status` to its exit code.
run_detached() {
    status=0
    wine "$@" 3>&- </dev/null >/dev/null 2>&1 || status=$?
}

# Whether the wineserver of this test's prefix is still running.
server_running() {
    local pid
    for pid in $(pgrep wineserver); do
        tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            return 0
    done
    return 1
}

# What a restart of the machine does to the session: the server and all it
# holds in memory are gone. It is started afresh.
restart_wine() {
    wineserver -k 3>&- || true
    for _ in $(seq 100); do server_running || break; sleep 0.1; done
    if server_running; then echo "wineserver did not stop"; return 1; fi
    wineserver -p 3>&- </dev/null >/dev/null 2>&1
}

# out.txt without its END line and line ends.
recorded() {
    sed '$d' out.txt | tr -d '\r'
}

# The Windows path of the working folder, as cmd's %CD% gives it.
windows_cwd() {
    # shellcheck disable=SC1003 # tr reads the two backslashes as one
    pwd -P | tr / '\\' | sed 's/^/Z:/'
}

# Runs setbyte 9 and getbyte in a batch with SETBYTE_CELL set to each case
# given ("SETBYTE_CELL|why it is refused", %CD% for the working folder),
# and checks that each refuses it with its status and one line on standard
# error (a tab in the name shown escaped).
expect_cells_refused() {
    local case cell folder expected
    for case in "$@"; do
        printf 'set SETBYTE_CELL=%s\n' "${case%|*}"
        printf 'setbyte 9 2>>errors.txt\n>>out.txt echo %%ERRORLEVEL%%\n'
        printf 'getbyte 2>>errors.txt\n>>out.txt echo %%ERRORLEVEL%%\n'
    done | run_batch || return 1
    expected=$(for case in "$@"; do printf '1\n255\n'; done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
    folder=$(windows_cwd)
    expected=$(for case in "$@"; do
        cell=${case%|*}
        cell=${cell/'%CD%'/$folder}
        cell=${cell//'\x'/'\x5Cx'}
        for program in setbyte getbyte; do
            echo "$program: value cell ${cell//$'\t'/\\x09}: ${case#*|}"
        done
    done)
    [ "$(tr -d '\r' < errors.txt)" = "$expected" ] || {
        diff <(echo "$expected") <(tr -d '\r' < errors.txt)
        return 1
    }
}

@test "the programs need no DLL beyond the system's own" {
    for program in setbyte.exe getbyte.exe; do
        dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')
        [ "$dlls" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ] || { echo "$program: $dlls"; return 1; }
    done
}

@test "command tails typed in a batch: the digits are one run, only 0 to 255 is stored" {
    # tail typed after setbyte | the cell afterwards, starting from 123.
    # First the shell words of the table shared with the other systems,
    # joined by blanks, cmd's & escaped; then tails of cmd's own.
    cases=()
    while IFS='|' read -r expected words; do
        eval "set -- $words"
        tail="$*"
        cases+=("${tail//&/^&}|$expected")
    done < "$BATS_TEST_DIRNAME/../lib/tail_cases.txt"
    cases+=($'4\t2|42' $'\xe95|5')
    for case in "${cases[@]}"; do
        printf 'setbyte 123\nsetbyte %s\nif errorlevel 1 >>out.txt echo setbyte-failed\ngetbyte\n>>out.txt echo %%ERRORLEVEL%%\n' \
            "${case%|*}"
    done | run_batch
    expected=$(for case in "${cases[@]}"; do echo "${case#*|}"; done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
}

@test "exit codes 0 to 255 all arrive exactly, by %ERRORLEVEL% and by IF ERRORLEVEL" {
    # Each value in a cell of its own, made here, so that each exit code
    # costs one start of a Windows program, getbyte's: a start under wine
    # is what the sweep's time goes on. setbyte's own stores are the other
    # cases'.
    for value in $(seq 0 255); do
        # shellcheck disable=SC2059 # the format is the octal escape of the byte
        printf "\\$(printf %03o "$value")" > "cell-$value"
    done
    run_batch <<'BATCH'
for /L %%v in (0,1,255) do call :check %%v
goto :end
:check
set SETBYTE_CELL=%CD%\cell-%1
getbyte
>>out.txt echo %ERRORLEVEL%
rem Neither echo nor set /a changes ERRORLEVEL.
set /a next=%1+1
if errorlevel %1 if not errorlevel %next% goto :eof
>>out.txt echo IF ERRORLEVEL disagrees at %1
goto :eof
:end
BATCH
    [ "$(recorded)" = "$(seq 0 255)" ] || { diff <(seq 0 255) <(recorded); return 1; }
}

@test "values are kept across processes; no digits or above 255 keep the old one" {
    run_batch <<'BATCH'
setbyte 42
getbyte
>>out.txt echo %ERRORLEVEL%
getbyte 99
>>out.txt echo %ERRORLEVEL%
setbyte
getbyte
>>out.txt echo %ERRORLEVEL%
setbyte 300
getbyte
>>out.txt echo %ERRORLEVEL%
setbyte 99999 2>report.txt >stdout.txt
if errorlevel 1 >>out.txt echo setbyte-failed
getbyte
>>out.txt echo %ERRORLEVEL%
BATCH
    [ "$(recorded)" = "$(printf '42\n42\n42\n42\n42')" ]
    [ "$(cat report.txt)" = $'Error 6 at pgm-ctr: 356\r' ]
    [ ! -s stdout.txt ]
}

@test "the registry cell lasts as long as the session: a restart clears it" {
    echo 'setbyte 77' | run_batch
    run_detached getbyte.exe
    [ "$status" -eq 77 ]
    restart_wine
    run grep -ci setbyte "$WINEPREFIX/user.reg"
    [ "$output" = 0 ]
    run_detached getbyte.exe
    echo "after the restart: $status"
    [ "$status" -eq 0 ]
    # and reading a missing cell created nothing
    run_detached reg query 'HKCU\Software\setbyte'
    [ "$status" -ne 0 ]
    run_detached reg query 'HKCU\Software'
    [ "$status" -eq 0 ]
}

@test "a registry key saved to disk is never the cell: both programs refuse it on one line" {
    run_detached reg add 'HKCU\Software\setbyte'
    [ "$status" -eq 0 ]
    run_batch <<'BATCH'
setbyte 5 2>>errors.txt
>>out.txt echo %ERRORLEVEL%
getbyte 2>>errors.txt
>>out.txt echo %ERRORLEVEL%
BATCH
    results=$(recorded)
    errors=$(tr -d '\r' < errors.txt)
    restart_wine
    # The key's section of the saved registry, and any of keys below it.
    saved=$(sed -n '/^\[Software\\\\setbyte[]\\]/,/^$/p' "$WINEPREFIX/user.reg")
    run_detached reg delete 'HKCU\Software\setbyte' /f
    [ "$results" = "$(printf '1\n255')" ]
    expected=$(for program in setbyte getbyte; do
        echo "$program: value cell HKEY_CURRENT_USER\\Software\\setbyte: is a registry key" \
            "that is saved to disk (set SETBYTE_CELL to name a cell of your own)"
    done)
    [ "$errors" = "$expected" ] || { diff <(echo "$expected") <(echo "$errors"); return 1; }
    # reg add made the key alone, with an empty default value; nothing was
    # added to it, no value and no key below it.
    [ "$(grep -c '^\[' <<<"$saved")" = 1 ] || { echo "$saved"; return 1; }
    [ "$(grep -c '^"\|^@' <<<"$saved")" = 1 ] || { echo "$saved"; return 1; }
}

@test "a message that cannot be written leaves the exit code as it is" {
    SETBYTE_CELL=$(windows_cwd)  # a folder: refused
    export SETBYTE_CELL
    # A pipe whose reader has gone, so that every write to it fails.
    mkfifo pipe
    # shellcheck disable=SC2094 # the FIFO is opened for both on purpose, so that neither open blocks
    exec 4<>pipe 5>pipe 4<&-
    # program | its exit code
    cases=('setbyte.exe 5|1' 'getbyte.exe|255' 'setbyte.exe 99999|0')
    for case in "${cases[@]}"; do
        for error_output in 'pipe' 'closed'; do
            status=0
            if [ "$error_output" = pipe ]; then
                # shellcheck disable=SC2086 # the case is the program and its words
                wine ${case%|*} 3>&- </dev/null >/dev/null 2>&5 || status=$?
            else
                # shellcheck disable=SC2086 # the case is the program and its words
                wine ${case%|*} 3>&- </dev/null >/dev/null 2>&- || status=$?
            fi
            [ "$status" = "${case#*|}" ] || { echo "${case%|*}, $error_output: $status"; return 1; }
        done
    done
}

@test "SETBYTE_CELL names a file of 0 or 1 bytes: it is read, and a store replaces its byte" {
    : > empty.bin
    printf '\3' > one.bin
    # SETBYTE_CELL | what getbyte reads from it at first. A name in the
    # device namespace is a file too when it goes on with a drive.
    cases=('%CD%\new.bin|0' '%CD%\empty.bin|0' '%CD%\one.bin|3' '\\?\%CD%\long-form.bin|0')
    {
        # Reading a cell that was never written makes none.
        printf 'set SETBYTE_CELL=%%CD%%\\new.bin\ngetbyte\n'
        printf 'if exist new.bin >>out.txt echo made by getbyte\n'
        for case in "${cases[@]}"; do
            printf 'set SETBYTE_CELL=%s\ngetbyte\n>>out.txt echo %%ERRORLEVEL%%\n' "${case%|*}"
            printf 'setbyte 9\n>>out.txt echo %%ERRORLEVEL%%\ngetbyte\n>>out.txt echo %%ERRORLEVEL%%\n'
        done
    } | run_batch
    expected=$(for case in "${cases[@]}"; do printf '%s\n0\n9\n' "${case#*|}"; done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
    for case in "${cases[@]}"; do
        cell=${case%|*}
        cell=${cell##*\\}
        [ "$(od -An -tu1 "$cell" | tr -d ' ')" = 9 ] || { echo "$cell: $(od -An -tu1 "$cell")"; return 1; }
    done
}

@test "SETBYTE_CELL naming anything else is refused on one line, and left untouched" {
    mkdir directory
    printf 'keep me\n' > long.bin
    printf '\7' > original.bin
    # SETBYTE_CELL | why it is refused. A tab is no part of a Windows file
    # name (the reason in the system's words is wine's); it shows escaped,
    # as does a backslash before an x, and no other backslash.
    # A device (NUL, a pipe) is refused before it is opened.
    cases=(
        '%CD%\directory|is not a regular file'
        '%CD%\linked.bin|has more than one link'
        '%CD%\long.bin|is longer than one byte'
        '%CD%\missing\cell.bin|is in a directory that does not exist'
        '%CD%\xmissing\cell.bin|is in a directory that does not exist'
        $'%CD%\\tab\there.bin|Invalid name'
        'NUL|is not a regular file'
        '\\.\pipe\no-such-pipe|is not a regular file'
    )
    echo 'mklink /H linked.bin original.bin >nul' | run_batch
    expect_cells_refused "${cases[@]}"
    [ "$(cat long.bin)" = 'keep me' ]
    [ "$(od -An -tu1 original.bin | tr -d ' ')" = 7 ]
    [ -z "$(ls -A directory)" ]
    [ "$(stat -c %h original.bin)" = 2 ]
}

@test "stores and reads at once on one cell: every read is a value some store wrote, or 0 before the first" {
    # Three cmd batches store, each its own value, while three others read,
    # all at once. A store never empties the cell, so once a reader has seen
    # a value it never sees 0 again; a refused read would show as 255.
    # Each batch has files of its own: cmd opens a file that it redirects to
    # for itself alone, and a second batch's redirect would fail.
    printf '@echo off\r\nfor /L %%%%i in (1,1,30) do setbyte %%1 2>>store-%%1.txt\r\n' > store.bat
    printf '@echo off\r\nfor /L %%%%i in (1,1,30) do call :read %%1\r\ngoto :eof\r\n:read\r\ngetbyte 2>>messages-%%1\r\n>>%%1 echo %%ERRORLEVEL%%\r\n' > read.bat
    # the cell (none: the registry)|stored before the race
    while IFS='|' read -r cell before; do
        rm -f reads-*.txt store-*.txt messages-* new.bin
        export SETBYTE_CELL=$cell
        if [ -n "$before" ]; then run_detached setbyte.exe "$before"; [ "$status" -eq 0 ]; fi
        for job in 1 2 3; do
            timeout 600 wine cmd /c store.bat $(( job * 50 )) 3>&- </dev/null >/dev/null 2>&1 &
            timeout 600 wine cmd /c read.bat reads-$job.txt 3>&- </dev/null >/dev/null 2>&1 &
        done
        wait
        # A program that wine could not start at all (see run_batch) says
        # nothing of the programs: cmd's line for it is left out here, and
        # its 9009 from the reads below.
        messages=$(cat store-*.txt messages-* 2>/dev/null | tr -d '\r' |
            grep -Ev "^Can't recognize '[sg]etbyte( [0-9]+)? ' as an internal or external command" || true)
        [ -z "$messages" ] || { echo "$messages"; return 1; }
        for job in 1 2 3; do
            reads=$(tr -d '\r' < reads-$job.txt | grep -vx 9009 | tr '\n' ' ')
            echo "${cell:-registry}, reader $job: $reads"
            [ "$(wc -w <<<"$reads")" -ge 25 ]
            # 0 only before the first store, and no store came before it here.
            zeros='(0 )*'
            [ -z "$before" ] || zeros=''
            grep -Eqx "$zeros((${before:-none}|50|100|150) )+" <<<"$reads"
        done
    done <<CASES
|25
$(windows_cwd)\\new.bin|
CASES
}

@test "a program named by a quoted path with a blank in it reads its tail after the closing quote" {
    # A digit in the folder's name, which the tail would take up if the
    # program's name ended at the blank.
    mkdir 'folder 2'
    cp setbyte.exe getbyte.exe 'folder 2'
    # the command as typed | the cell afterwards, starting from 123
    cases=(
        '"%CD%\folder 2\setbyte.exe" 42|42'
        '"folder 2\setbyte.exe" 7|7'
        '"folder 2\setbyte.exe"|123'
        '"folder 2\setbyte" 3 9|39'
        '"folder 2"\setbyte.exe 5|5'
    )
    for case in "${cases[@]}"; do
        printf 'setbyte 123\n%s\n"folder 2\\getbyte.exe"\n>>out.txt echo %%ERRORLEVEL%%\n' "${case%|*}"
    done | run_batch
    expected=$(for case in "${cases[@]}"; do echo "${case#*|}"; done)
    [ "$(recorded)" = "$expected" ] || { diff <(echo "$expected") <(recorded); return 1; }
}

@test "a character outside ASCII is passed over, never read as a digit" {
    # U+0135's low byte is the digit 5.
    # The bytes are UTF-8, whatever the locale of the suite: wine reads a
    # command line in the locale's character set.
    LC_ALL=C.UTF-8 run_detached setbyte.exe $'\xc4\xb57'
    run_detached getbyte.exe
    [ "$status" -eq 7 ]
}

@test "on a console in a terminal the report takes a new row, and redirected output stays empty" {
    socket="$BATS_TEST_TMPDIR/tmux"
    printf '@echo off\r\necho first row\r\nsetbyte 99999 > out.txt\r\n' > report.bat
    TERM=xterm tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 24 \
        "wine cmd /c report.bat; touch done; exec sleep 60" 3>&-
    for _ in $(seq 600); do [ -e ./done ] && break; sleep 0.1; done
    screen=$(tmux -S "$socket" capture-pane -p)
    cursor=$(tmux -S "$socket" display -p '#{cursor_x} #{cursor_y}')
    tmux -S "$socket" kill-server
    [ "$(sed -n 1p <<<"$screen")" = "first row" ]
    [ "$(sed -n 2p <<<"$screen")" = "" ]
    [ "$(sed -n 3p <<<"$screen")" = "Error 6 at pgm-ctr: 356" ]
    [ "$cursor" = "23 2" ]
    [ ! -s out.txt ]
}

@test "the README's batch example runs as it stands: with its cell, and with a refused one" {
    awk '/^## On Windows$/ { section = 1 } section && /^```bat$/ { inside = 1; next }
         inside && /^```$/ { exit } inside' "$BATS_TEST_DIRNAME/../../README.md" | sed 's/$/\r/' >example.bat
    [ -s example.bat ]
    mkdir folder
    # SETBYTE_CELL (none: the registry)|exit code (the last ERRORLEVEL)|output
    while IFS='|' read -r cell expected_status expected; do
        status=0
        SETBYTE_CELL=$cell timeout 600 wine cmd /c example.bat 3>&- </dev/null >output.txt 2>/dev/null || status=$?
        output=$(tr -d '\r' <output.txt)
        [ "$status" -eq "$expected_status" ] && [ "$output" = "$expected" ] ||
            { echo "SETBYTE_CELL='$cell': $status, '$output'"; return 1; }
    done <<CASES
|2|not deploying
$(windows_cwd)\\folder|1|the value cell could not be used
CASES
}
