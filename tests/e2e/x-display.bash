# Shared set-up of the tests that drive the real window: sourced by them
# after they set `engine` and `tools` (the commands they need). It skips the
# test when a tool is missing, starts Xvfb on a free display, and offers
# `fail`, `find_window`, `wait_for_exit`, `stop_xvfb` and `start_xvfb`. The
# test sets `app_pid` when it starts the engine; `work` is a folder removed
# at the end.

# The set-up itself asks the display with xdotool.
for tool in "${tools[@]}" xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done

# The X tools can block for good on a window that goes away under them:
# each call is given ten seconds.
xdotool() { timeout 10 /usr/bin/env xdotool "$@"; }
xwininfo() { timeout 10 /usr/bin/env xwininfo "$@"; }

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""

# Asks the process $1 to end, waits up to $2 tenths of a second, then
# kills it.
end_process() {
    kill "$1" 2>/dev/null
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] && end_process "$xvfb_pid" 50
    xvfb_pid=""
}

cleanup() {
    [ -n "$app_pid" ] && end_process "$app_pid" 30
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$work/screen.txt" ] && { echo "screen text:"; cat "$work/screen.txt"; }
    exit 1
}

# Let the server pick a free display and tell us its number, then wait
# until a client can talk to it. Without -noreset the server starts over
# whenever its last client leaves, and a client that connects meanwhile
# (the engine opens the display twice as it starts, the test's X tools
# come and go) is refused.
start_xvfb() {
    : >"$work/display"
    Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -1 "$work/display")"
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool getdisplaygeometry >/dev/null 2>&1 || fail "display $DISPLAY does not answer: $(cat "$work/xvfb.log")"
}
start_xvfb
unset ZUBRUN_HEADLESS

# Waits up to five seconds for a window whose title matches the regular
# expression $1 and sets `window` to it.
find_window() {
    window=""
    for _ in $(seq 50); do
        window="$(xdotool search --name "$1" 2>/dev/null | head -1)"
        [ -n "$window" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || fail "zubrun ended before its window appeared: $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "no window titled $1"
}

# Waits up to five seconds for the engine to end; it must end with code 0.
wait_for_exit() {
    local status=""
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
}
