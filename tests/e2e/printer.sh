#!/usr/bin/env bash
# Printer output sent to a PDF file (--print-to): pages, wrapping, margins,
# fonts and the ends of a run, read back with pdftotext and pdfinfo.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export ZUBRUN_HEADLESS=1

# Runs the program on standard input, printing to out.pdf; the screen's text
# goes to screen.txt.
run() {
    rm -f out.pdf
    cat > prog.bas
    "$engine" --headless --print-to out.pdf prog.bas </dev/null >screen.txt 2>&1
}
pages() { pdfinfo out.pdf 2>/dev/null | sed -n 's/^Pages: *//p'; }
# The text of the pages: lines that are not empty, each followed by "/", and
# "|" at the end of each page.
text() {
    pdftotext -layout out.pdf - 2>/dev/null | sed 's/ *$//; s/^ *//' | tr '\f' '|' \
        | awk '{ while (sub(/^\|/, "")) printf "|"; if ($0 != "") printf "%s/", $0 }'
}
# The left and top of the first word beginning with [1], in whole points.
place() {
    pdftotext -bbox out.pdf - | awk -v word="$1" -F'"' 'index($0, ">" word) { printf "%d,%d\n", $2, $4; exit }'
}

# One line, then VDU 3: the job stays open and the page comes out at the end
# of the run, with the line and nothing printed after VDU 3.
run <<'BAS'
10 VDU 2
20 PRINT "Hello printer"
30 VDU 3
40 PRINT "screen only"
BAS
check "one line: pages" "1" "$(pages)"
check "one line: text" "Hello printer/|" "$(text)"
check "one line: screen" "Hello printer screen only >" "$(tr '\n' ' ' < screen.txt)"
check "one line: title" "ZUB BASIC output" "$(pdfinfo out.pdf | sed -n 's/^Title: *//p')"

# A form feed with nothing printed still gives a page; each form feed ends
# its page, and the run's end adds none.
run <<< '10 VDU 2,12'
check "empty page" "1:|" "$(pages):$(text)"
run <<< '10 VDU 2,12,12:PRINT "third";:VDU 12'
check "form feeds" "3:||third/|" "$(pages):$(text)"
# Nothing printed, no form feed: no page, no file.
run <<< '10 VDU 2:VDU 3'
[ ! -e out.pdf ]; check "no page" "0" "$?"

# A long line wraps at the right margin: 10 mm from each edge of an A4 page
# at 600 dots per inch and the 60-dot characters of the monospace font give
# 74 characters to a line.
run <<< '10 VDU 2:PRINT STRING$(200,"A"):VDU 3'
check "wrap" "74 74 52" "$(text | tr -d '|' | tr '/' '\n' | awk '{ print length($0) }' | xargs)"
# The bottom margin ends the page: the line that does not fit starts the
# next one.
run <<< '10 VDU 2:FOR I%=1 TO 80:PRINT "line ";I%:NEXT'
check "page break: pages" "2" "$(pages)"
check "page break: first of the second page" "line 57" "$(pdftotext -f 2 -l 2 out.pdf - | head -1)"

# The margins: 10 mm (28 points) at the start; *MARGINS left,bottom,right,
# top moves the cursor to the new top left when it lies outside them.
run <<'BAS'
10 VDU 2:PRINT "First"
20 *MARGINS 50,10,100,30
30 PRINT "Second";STRING$(60,"B")
BAS
check "margins: start" "28,28" "$(place First)"
check "margins: moved" "141,84" "$(place Second)"
# 210 - 50 - 100 mm leaves 23 characters: "Second" and 17 of the B's.
check "margins: right" "First/SecondBBBBBBBBBBBBBBBBB/BBBB" "$(text | cut -c1-34)"

# 20 mm at 600 dots per inch is 472 dots, 56.64 points.
printf '10 *MARGINS 20,20,20,20\n20 VDU 2:PRINT "Inside"\n' | run
check "margins of 20 mm" "56,56" "$(place Inside)"
# Codes of 128 and above print as their characters.
run <<< '10 VDU 2:PRINT "caf";CHR$(233);" ";CHR$(163);"5 ";CHR$(128)'
check "characters above 127" "café £5 €/|" "$(text)"

# VDU 1 sends one byte to the printer only; after VDU 21 the printer still
# gets the characters the screen does not show; the codes 8 and 13 move the
# printer's cursor too.
run <<'BAS'
10 VDU 2,1,65,1,66
20 VDU 21:PRINT "hidden";:VDU 6
30 VDU 13,10:PRINT "p";:VDU 9,9:PRINT "q";:VDU 8,8,8:PRINT "r"
BAS
check "vdu 1, 21, 8 and 9" "ABhidden/pr q/|" "$(text)"

# The file is where it was named, whatever folder the program moves to; one
# that cannot be written is reported.
mkdir -p sub
printf '10 *CD sub\n20 VDU 2:PRINT "moved"\n' > cd.bas
"$engine" --headless --print-to out.pdf cd.bas </dev/null >/dev/null 2>&1
check "file after *CD" "1:" "$(pages):$(ls sub)"
"$engine" --headless --print-to nosuch/out.pdf cd.bas </dev/null >/dev/null 2>err.txt
check "unwritable file" "zubrun: cannot write /nosuch/out.pdf" "$(sed 's|write /.*/nosuch|write /nosuch|' err.txt)"

# An untrapped error ends the run: the page comes out.
run <<< '10 VDU 2:PRINT "before":ERROR 100,"stopped"'
check "error: page" "1:before/stopped at line 10/|" "$(pages):$(text)"

# *PRINTERFONT: the face and size asked for; the margins become the whole
# printable area.
if fc-list | grep -q "DejaVu Serif"; then
    run <<'BAS'
10 *PRINTERFONT DejaVu Serif,24,2
20 VDU 2:PRINT "Serif"
BAS
    check "printer font" "1" "$(pdffonts out.pdf | grep -c 'DejaVuSerif-Bold')"
    check "printer font: margins" "0,0" "$(place Serif)"
fi

finish
