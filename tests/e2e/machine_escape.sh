#!/usr/bin/env bash
# Escape pressed in the real window stops machine code that never returns:
# the program's ON ERROR handler reports it, and a second Escape after the
# end of the run closes the window with exit code 0.
# Usage: machine_escape.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

# JMP to itself.
cat > "$work/loop.bas" <<'EOF2'
DIM code% 4
?code%=&EB : code%?1=&FE
ON ERROR PRINT "STOPPED ";REPORT$ : END
PRINT "LOOPING"
CALL code%
EOF2
(cd "$work" && exec "$engine" --dump-text screen.txt loop.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^loop\.bas$'
sleep 1
window="$(xdotool search --name '^loop\.bas$' 2>/dev/null | tail -1)"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers Escape
sleep 1
xdotool key --clearmodifiers Escape

wait_for_exit
expected="$(printf 'LOOPING\nSTOPPED Escape\n>')"
[ "$(cat "$work/screen.txt" 2>/dev/null)" = "$expected" ] || fail "screen text: $(cat "$work/screen.txt" 2>/dev/null)"
echo "machine escape test passed"
exit 0
