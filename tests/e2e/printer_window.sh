#!/usr/bin/env bash
# Closing the window while a program runs ends the open print job: the page
# begun before the close must be in the file printed to.
# Usage: printer_window.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool pdftotext)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

cat > "$work/open.bas" <<'EOF_BAS'
VDU 2:PRINT "open page"
REPEAT UNTIL FALSE
EOF_BAS
(cd "$work" && exec "$engine" --print-to out.pdf open.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^open\.bas$'
# Give the program time to print and reach its loop.
sleep 1
window="$(xdotool search --name '^open\.bas$' 2>/dev/null | tail -1)"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers alt+F4

wait_for_exit
text="$(pdftotext "$work/out.pdf" - 2>/dev/null | tr -d '\f' | grep -v '^$')"
[ "$text" = "open page" ] || fail "printed: [$text]"
echo "printer window test passed"
exit 0
