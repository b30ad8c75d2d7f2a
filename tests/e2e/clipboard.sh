#!/usr/bin/env bash
# Ctrl+Tab in the real window on a virtual X display copies the screen's
# text to the clipboard, read back with xclip: a blank screen gives an empty
# text; HELLO at the top left gives HELLO and CR LF; a row below a blank
# one and trailing spaces show how the rows are cut.
# Usage: clipboard.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool xclip)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

# The program shows each screen, then waits for a key to show the next.
cat > "$work/copy.bas" <<'EOF2'
G%=GET
PRINT "HELLO";:G%=GET
PRINT TAB(3,2);"AB  CD   ";CHR$(163);:G%=GET
END
EOF2
(cd "$work" && exec "$engine" copy.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^copy\.bas$'
sleep 0.5
window="$(xdotool search --name '^copy\.bas$' 2>/dev/null | tail -1)"
xdotool windowfocus --sync "$window" 2>/dev/null

# copy NAME: Ctrl+Tab, then the clipboard's text into NAME, byte for byte.
copy() {
    printf 'stale' | xclip -selection clipboard -i
    xdotool key --clearmodifiers ctrl+Tab
    sleep 0.3
    timeout 5 xclip -selection clipboard -o >"$work/$1" 2>/dev/null || fail "$1: the clipboard could not be read"
}
next() {
    xdotool key --clearmodifiers space
    sleep 0.3
}

sleep 0.3
copy blank
[ ! -s "$work/blank" ] || fail "blank screen: [$(od -c "$work/blank")]"
next
copy hello
printf 'HELLO\r\n' | cmp -s - "$work/hello" || fail "HELLO: [$(od -c "$work/hello")]"
next
copy rows
printf 'HELLO\r\n\r\n   AB  CD   \xc2\xa3\r\n' | cmp -s - "$work/rows" || fail "rows: [$(od -c "$work/rows")]"
next
xdotool key --clearmodifiers Escape
wait_for_exit
echo "clipboard test passed"
exit 0
