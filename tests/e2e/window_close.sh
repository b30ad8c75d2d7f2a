#!/usr/bin/env bash
# Closing the window while a program runs loses no byte it wrote: the
# channels and the spool file are flushed and closed before the engine ends.
# The close request is sent as SIGTERM, which the window turns into the same
# quit as its close box.
# Usage: window_close.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb xdotool)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

cat > "$work/writer.bas" <<'EOF2'
*SPOOL spool
PRINT "spooled"
F%=OPENOUT "out"
FOR I%=1 TO 300:BPUT#F%,I%:NEXT
PRINT "written"
REPEAT UNTIL FALSE
EOF2
(cd "$work" && exec "$engine" writer.bas </dev/null >"$work/stdout" 2>"$work/stderr") &
app_pid=$!

find_window '^writer\.bas$'
# Give the program time to write.
sleep 1
kill -TERM "$app_pid"
wait_for_exit
size="$(stat -c %s "$work/out.ZUB" 2>/dev/null)"
[ "$size" = 300 ] || fail "out.ZUB holds [$size] bytes"
spooled="$(tr -d '\r' < "$work/spool.ZUB" 2>/dev/null | tr '\n' ' ')"
[ "$spooled" = "spooled written " ] || fail "spool.ZUB holds [$spooled]"
echo "1 passed, 0 failed"
exit 0
