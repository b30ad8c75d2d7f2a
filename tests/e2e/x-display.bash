# Shared set-up of the tests that drive the real window: sourced by them
# after they set `engine` and `tools` (the commands they need). It skips the
# test when a tool is missing, starts Xvfb on a free display, and offers
# `fail`, `find_window` and `wait_for_exit`. The test sets `app_pid` when it
# starts the engine; `work` is a folder removed at the end.

for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done

# The X tools can block for good on a window that goes away under them
# (the host makes its window again once while it sets up): each call is
# given ten seconds.
xdotool() { timeout 10 /usr/bin/env xdotool "$@"; }
xwininfo() { timeout 10 /usr/bin/env xwininfo "$@"; }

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
    [ -f "$work/screen.txt" ] && { echo "screen text:"; cat "$work/screen.txt"; }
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
