#!/usr/bin/env bash
# Runs a program in the real window on a virtual X display: the window must
# appear with the program's file name as its title, deliver a mouse click to
# the program's ON MOUSE handler, show the program's output and the ">"
# prompt, and Escape after the end of the run must close it with exit code 0.
# Usage: window.sh ZUBRUN
set -u
engine="$(realpath "$1")"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Let the server pick a free display and tell us its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
unset ZUBRUN_HEADLESS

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

window=""
for _ in $(seq 50); do
    window="$(xdotool search --name '^hello\.bas$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "zubrun ended before its window appeared: $(cat "$work/stderr")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled hello.bas"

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

status=""
for _ in $(seq 50); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        status=$?
        app_pid=""
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "zubrun did not exit within 5 seconds of Escape"
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/stderr")"
# The window showed the program's output and the end-of-run prompt.
expected="$(printf 'HELLO\nclick 513 at 30,40\n>')"
[ "$(cat "$work/screen.txt" 2>/dev/null)" = "$expected" ] || fail "screen text: $(cat "$work/screen.txt" 2>/dev/null)"
echo "window test passed"
exit 0
