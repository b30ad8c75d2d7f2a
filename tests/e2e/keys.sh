#!/usr/bin/env bash
# Types keys into the real window on a virtual X display and checks what GET
# and INPUT received and what the window shows: a word and Return, F1 with
# a *KEY string, Shift+Tab, an arrow and Escape. MODE must resize the
# window to the mode's size.
# Usage: keys.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool xwininfo)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

cat > "$work/keys.bas" <<'EOF'
VDU 22,3
*KEY 1 "F1TEXT|M"
ON ERROR PRINT "TRAPPED ";REPORT$;" E=";E%: END
PRINT "READY"
INPUT "WORD",A$
INPUT "FKEY",B$
G%=GET: H%=GET
PRINT "A=";A$
PRINT "B=";B$
PRINT "G=";G%;" H=";H%
E%=GET
PRINT "NOT TRAPPED"
EOF
(cd "$work" && exec "$engine" --dump-text screen.txt --snapshot screen.png keys.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^keys\.bas$'
# The window may be made again once while the host sets up its drawing, so
# it is looked for again once the program is under way.
sleep 0.5
window="$(xdotool search --name '^keys\.bas$' 2>/dev/null | tail -1)"

# MODE 3 is 640 x 500: the client area follows the mode. The window may
# still have the first mode's size for a moment on a loaded machine, so it
# is looked at for up to five seconds.
for _ in $(seq 50); do
    geometry="$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')"
    [ "$geometry" = "640x500" ] && break
    sleep 0.1
done
[ "$geometry" = "640x500" ] || fail "the window is $geometry after MODE 3, not 640x500"

xdotool windowfocus --sync "$window" 2>/dev/null
press() {
    xdotool key --clearmodifiers "$@"
    sleep 0.2
}
xdotool type --delay 50 hello
sleep 0.2
press Return
press F1
press shift+Tab
press Left
press Escape
sleep 0.5
# The end of the run waits for Escape to close the window.
press Escape

wait_for_exit
[ -f "$work/screen.txt" ] || fail "no screen text written"

# Each argument is an extended regular expression for a whole line.
expect_line() {
    grep -qxE -- "$1" "$work/screen.txt" || fail "the screen does not show the line '$1'"
}
expect_line "READY"
expect_line "WORD\\? ?hello"
expect_line "FKEY\\? ?F1TEXT"
expect_line "A=hello"
expect_line "B=F1TEXT"
expect_line "G=155 H=136"
expect_line "TRAPPED Escape E=27"
expect_line ">"
grep -q "NOT TRAPPED" "$work/screen.txt" && fail "Escape was not raised after GET"

# The snapshot is the window's 640 x 500 pixels; where "READY" stands the
# text colour (white on black after MODE) shows.
if command -v python3 >/dev/null 2>&1; then
    python3 - "$work/screen.png" <<'EOF' || fail "the snapshot does not show the text"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (640, 500), (width, height)
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * 3 + 1
def pixel(x, y):
    i = y * stride + 1 + x * 3
    return tuple(raw[i:i + 3])
cell = {pixel(x, y) for x in range(0, 40) for y in range(0, 20)}
assert cell == {(0, 0, 0), (200, 200, 200)}, cell
assert pixel(600, 480) == (0, 0, 0)
EOF
fi
echo "keys test passed"
exit 0
