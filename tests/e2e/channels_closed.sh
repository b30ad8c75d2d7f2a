#!/usr/bin/env bash
# No byte a program wrote is lost: however a run ends (END, running off the
# end, STOP, QUIT, an untrapped error, Escape, the end of the keys), every
# channel is flushed and closed, the spool file included.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Each program writes 300 bytes to out.ZUB and a line to the spool file,
# then ends in its own way without closing anything.
for ending in END "" STOP QUIT "PRINT NOSUCH" "REPEAT UNTIL FALSE" "A=GET"; do
    rm -f out.ZUB spool.ZUB
    cat > ends.bas <<PROGRAM
*SPOOL spool
PRINT "spooled"
F%=OPENOUT "out"
FOR I%=1 TO 300:BPUT#F%,I%:NEXT
$ending
PROGRAM
    # An endless loop ends with Escape, a wait for a key with the keys' end.
    if [ "$ending" = "REPEAT UNTIL FALSE" ]; then
        (sleep 0.5; printf '\033') | timeout 10 "$engine" --headless ends.bas > /dev/null
    else
        timeout 10 "$engine" --headless ends.bas < /dev/null > /dev/null
    fi
    check "bytes after [$ending]" 300 "$(stat -c %s out.ZUB 2>/dev/null)"
    check "spool after [$ending]" "spooled" "$(head -n 1 spool.ZUB 2>/dev/null | tr -d '\r')"
done

finish
