#!/usr/bin/env bash
# The mouse in the real window: clicks made with xdotool start the ON MOUSE
# handler with the button's message and the client position in @lparam%,
# MOUSE reads where the pointer is and MOUSE TO moves it, ON TIME ticks
# meanwhile, and SetWindowTextA retitles the window.
# Usage: mouse.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

cat > "$work/mouse.bas" <<'EOF2'
F% = OPENOUT "log"
clicks% = 0 : ticks% = 0
ON TIME ticks% += 1 : RETURN
ON MOUSE PROCclick(@msg%, @wparam%, @lparam%) : RETURN
T% = TIME : REPEAT UNTIL clicks% >= 2 OR TIME > T% + 1000
REM The release of the last click may come after its handler has run.
T% = TIME : REPEAT MOUSE x, y, b : UNTIL b = 0 OR TIME > T% + 500
PRINT#F%, "mouse " + STR$x + " " + STR$y + " " + STR$b + "|"
MOUSE TO 200, 300 : MOUSE x, y, b : PRINT#F%, "moved " + STR$x + " " + STR$y + "|"
PRINT#F%, "ticked " + STR$(ticks% > 0) + "|"
MOUSE OFF : MOUSE ON 1 : MOUSE ON 3
DIM t% 63 : SYS "SetWindowTextA", @hwnd%, "renamed" : SYS "GetWindowTextA", @hwnd%, t%, 64 TO n%
PRINT#F%, "title " + LEFT$($t%, n%) + "|"
T% = TIME : REPEAT UNTIL clicks% >= 3 OR TIME > T% + 1000
CLOSE#F%
QUIT
DEF PROCclick(m%, w%, l%)
PRINT#F%, "click " + STR$m% + " " + STR$(l% AND &FFFF) + " " + STR$(l% >>> 16) + "|"
clicks% += 1
ENDPROC
EOF2
(cd "$work" && exec "$engine" mouse.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^mouse\.bas$'
sleep 0.5
window="$(xdotool search --name '^mouse\.bas$' 2>/dev/null | tail -1)"
xdotool mousemove --window "$window" 20 30 click 1
sleep 0.3
xdotool mousemove --window "$window" 40 50 click 3
find_window '^renamed$'
xdotool mousemove --window "$window" 1 2 click 2
wait_for_exit
# The strings come with the file's record bytes around them.
log="$(tr -cd '[:print:]' < "$work/log.ZUB" 2>/dev/null)"
expected="click 513 20 30|click 516 40 50|mouse 80 922 0|moved 200 300|ticked -1|title renamed|click 519 1 2|"
[ "$log" = "$expected" ] || fail "the log holds [$log], not [$expected]"
echo "1 passed, 0 failed"
exit 0
