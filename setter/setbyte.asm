; setbyte: stores the number in its command tail, 0 to 255, in the value
; cell. Every byte of the tail that is not a decimal digit is passed over;
; a number above 32767 is reported on the screen and stores nothing. The
; exit code is 0 on every end.
;
; The code is in section .text, everything else in .data after it: the
; 8086 check disassembles the one and not the other.
        cpu 8086
        org 100h

%include "SERVICES.INC"

; Above the file the program needs room for its stack: calls into DOS and
; the BIOS, and the interrupts that come while they run.
stack_room        equ 256

report_attribute  equ 07h       ; light grey on black
largest_storable  equ 255

; AL = the report's character whose offset is on top of the stack, BH =
; the active page, BL = the report's attribute (the colour that teletype
; output takes in a graphics mode): what either video BIOS call of the
; report needs. Clobbers SI and, as every video BIOS call, every other
; register but CS, SS and SP.
%macro report_character 0
        active_page
        pop si
        push si
        mov al, [cs:si]
        mov bl, report_attribute
%endmacro

        section .text

; ---- Start check --------------------------------------------------------
; DOS 2 or later, and a memory block that holds the program. A failed
; check writes its message on the standard output and ends with exit code
; 0 through function 00h: DOS 1 has no function 4Ch.
start:
        ; Before anything is pushed: the stack at the top of the block. In a
        ; block that holds no more than the file, the stack lies over the
        ; digit string at the file's end, which nothing reads before the
        ; digit scan writes it. DOS may start the program with SP at the top
        ; of the segment over a smaller block (DOSBox does): no interrupt may
        ; push its frame there, so none is taken until SP is inside the
        ; block. The boundary before this first instruction is the loader's.
        cli
        stack_at_block_top
        sti
        dos_major_version
        cmp al, 2
        jb .dos_too_old
        grow_block_to_largest
        jc .too_little_memory
        cmp bx, needed_paragraphs
        jae .block_holds_program
.too_little_memory:
        mov dx, program_too_big
        jmp .refuse
.dos_too_old:
        mov dx, requires_dos_2
.refuse:
        write_standard_output
        end_on_any_dos
.block_holds_program:
        ; The stack moves to the room kept for it above the file, clear of
        ; the digit string even where DOS grew a block that was smaller.
        mov sp, needed_paragraphs * 16

; ---- Setter flow ----------------------------------------------------------
; The decimal digits that stand before the first NUL of the command tail,
; in order, form the digit string. The tail holds at most 127 bytes, so it
; fits a 128-byte buffer whole, however many blanks lead it; the scan passes
; over blanks as over every other byte that is not a digit, and it ends at
; the tail's end where such a buffer would hold its NUL fill. So the scan
; reads the tail where DOS left it.
collect_digits:
        cld
        command_tail                    ; SI = the text, CX = its length
        mov di, digit_string
        jcxz .collected
.next_byte:
        lodsb
        test al, al
        jz .collected                   ; the scan ends at the first NUL
        cmp al, '0'
        jb .passed_over
        cmp al, '9'
        ja .passed_over
        stosb
.passed_over:
        loop .next_byte
.collected:
        mov cx, di
        sub cx, digit_string            ; the digit string's length
        jz normal_end                   ; no digits: nothing is stored
        mov si, digit_string
        call convert_decimal
        jc report_overflow
        cmp ax, largest_storable
        ja normal_end                   ; 256 to 32767: nothing is stored
        store_value_cell                ; and on into the normal end

; ---- Program end ----------------------------------------------------------
; Every end, the report's included, gives exit code 0.
normal_end:
        mov al, 0
        exit_with_code

; ---- Decimal conversion -------------------------------------------------
; The value of the digit string at SI, CX digits (1 to 128). Returns CF
; clear and AX = the value, 0 to 32767; or CF set for a value above 32767,
; run-time error 6. The conversion stops at the first digit that takes the
; value past 32767, so a value never wraps around, however long the string.
; Leading zeros add nothing. Clobbers BX, CX, DX, SI.
convert_decimal:
        xor ax, ax
        mov bx, 10
.next_digit:
        mul bx                          ; DX:AX = value * 10, CF when DX > 0
        jc .overflow
        mov dl, [si]                    ; DH is 0 after the multiply
        inc si
        sub dl, '0'
        add ax, dx
        jc .overflow                    ; past 65535
        js .overflow                    ; past 32767
        loop .next_digit
        ret                             ; CF is clear, from the last add
.overflow:
        stc
        ret

; ---- Error report ---------------------------------------------------------
; Run-time error 6, the conversion's overflow, raised by the check right
; after the conversion: program location 356. The report goes straight onto
; the screen through the video BIOS, so redirecting the standard output does
; not capture it: on a new row from its first column (CR LF, even when the
; cursor is in that column already), each character in light grey on black,
; the cursor left right after it. Then the normal end.
;
; A video BIOS call is trusted to keep only CS, SS and SP (see
; services.inc): each call gets its page, character and attribute anew, the
; text is read through CS, and the character's offset waits on the stack.
report_overflow:
        mov si, new_row
.next_character:
        push si
        cmp si, report
        jb .write_moving                ; CR and LF only move the cursor
        ; Teletype output keeps the attribute already on the screen, so the
        ; character is first written in the report's attribute in place.
        report_character
        write_with_attribute
.write_moving:
        report_character
        teletype
        pop si
        inc si
        cmp si, report_end
        jb .next_character
        jmp normal_end
code_end:

        section .data follows=.text align=1

data_start:
requires_dos_2:  db "Requires DOS 2/3.XX$"
program_too_big: db "Program too big$"
; A new row (CR LF), then the only report that setbyte can write: error 6
; at program location 356, each number after a sign position (a blank).
new_row:         db 13, 10
report:          db "Error 6 at pgm-ctr: 356"
report_end:
; Last in the file (see the start check); written before it is read.
digit_string:    times 128 db 0
program_end:
; What the program needs from the start of its PSP: the PSP, the file (the
; code, and the data that follows it at once) and the stack above it.
needed_paragraphs equ (100h + (code_end - start) + (program_end - data_start) + stack_room + 15) / 16
