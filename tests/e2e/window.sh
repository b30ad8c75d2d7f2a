#!/usr/bin/env bash
# Runs a program in the real window on a virtual X display: the window must
# appear with the program's file name as its title, deliver a mouse click to
# the program's ON MOUSE handler, show the program's output and the ">"
# prompt, and Escape after the end of the run must close it with exit code 0.
# Usage: window.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

# The program waits up to five seconds for a click, which its ON MOUSE
# handler records.
cat > "$work/hello.bas" <<'EOF'
ON MOUSE C%=@msg%:X%=@lparam% AND &FFFF:Y%=@lparam%>>>16:RETURN
PRINT "HELLO"
T%=TIME:REPEAT UNTIL C% OR TIME-T%>500
PRINT "click ";C%;" at ";X%;",";Y%
EOF
(cd "$work" && exec "$engine" --dump-text screen.txt hello.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^hello\.bas$'

# The window may be made again once while the host sets up its drawing, and
# a loaded machine may be slow to start the program: click a few times, on
# the window as it is found each time; every click reports the same place.
for _ in 1 2 3 4 5; do
    sleep 0.4
    window="$(xdotool search --name '^hello\.bas$' 2>/dev/null | tail -1)"
    [ -n "$window" ] && xdotool mousemove --window "$window" 30 40 click 1 2>/dev/null
done
# Give the program time to print and reach its end-of-run prompt.
sleep 1
if command -v import >/dev/null 2>&1; then
    import -window "$window" "$work/window.png" 2>/dev/null && echo "screenshot taken"
elif command -v xwd >/dev/null 2>&1; then
    xwd -id "$window" -silent -out "$work/window.xwd" 2>/dev/null && echo "screenshot taken"
fi

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers Escape

wait_for_exit
# The window showed the program's output and the end-of-run prompt.
expected="$(printf 'HELLO\nclick 513 at 30,40\n>')"
[ "$(cat "$work/screen.txt" 2>/dev/null)" = "$expected" ] || fail "screen text: $(cat "$work/screen.txt" 2>/dev/null)"
echo "window test passed"
exit 0
