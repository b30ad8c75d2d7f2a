#!/usr/bin/env bash
# The display going away ends the engine instead of leaving it hanging: the
# X library ends the process from the window's thread while the interpreter
# thread is waiting for that thread to answer a request.
# Usage: display_lost.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

# Reading the window's title asks the window's thread, and the program
# waits for the answer each time.
cat > "$work/title.bas" <<'EOF2'
DIM t% 63
REPEAT SYS "GetWindowTextA", @hwnd%, t%, 64 : UNTIL FALSE
EOF2
for run in 1 2 3; do
    (cd "$work" && exec "$engine" title.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    find_window '^title\.bas$'
    sleep 0.5
    stop_xvfb
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "run $run: zubrun still runs 5 seconds after its display went away"
    wait "$app_pid"
    echo "run $run: exit code $? $(cat "$work/stderr")"
    app_pid=""
    [ "$run" = 3 ] && break
    start_xvfb
done
echo "display lost test passed"
exit 0
