#!/usr/bin/env bash
# A display that cannot be reached gives a headless run with a message, not
# a run in a window nobody can see that waits for a key at its end.
# Usage: no_display.sh ZUBRUN
set -u
engine="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

display=""
for n in $(seq 917 960); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "skipped: no free display number"; exit 0; }

printf 'PRINT "RAN"\n' > "$work/ran.bas"
(cd "$work" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u ZUBRUN_HEADLESS DISPLAY="$display" \
    timeout 10 "$engine" ran.bas </dev/null >"$work/stdout" 2>"$work/stderr")
status=$?
[ "$status" = 0 ] || { echo "FAIL: exit code $status: $(cat "$work/stderr")"; exit 1; }
grep -q '^RAN' "$work/stdout" || { echo "FAIL: the program's output is [$(cat "$work/stdout")]"; exit 1; }
grep -q 'cannot open the display' "$work/stderr" || { echo "FAIL: no message: [$(cat "$work/stderr")]"; exit 1; }
echo "no display test passed"
exit 0
