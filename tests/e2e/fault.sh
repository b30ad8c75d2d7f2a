#!/usr/bin/env bash
# The last line of defence: a fault of the interpreter thread, and the same
# signal sent from outside while a program runs, write out the output
# printed before it, report the line on standard error and exit with 70.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export ZUBRUN_HEADLESS=1

# A return address written into the BASIC stack is not checked: RETURN
# goes to text that cannot be read, and the fault handler reports it.
printf '10 PRINT "before"\n20 GOSUB 100\n30 END\n100 !(HIMEM-4)=&7FFF0000:RETURN\n' > frame.bas
"$engine" --headless frame.bas </dev/null >out.txt 2>err.txt
check "fault exit code" "70" "$?"
check "output before the fault" "before" "$(cat out.txt)"
check "fault report" "zubrun: internal fault at line 0 (address &7FFF0000)" "$(cat err.txt)"

# SIGSEGV sent to a program running a loop, to whichever thread takes it.
printf '10 PRINT "before"\n20 REPEAT:A%%=A%%+1:UNTIL FALSE\n' > loop.bas
"$engine" --headless loop.bas </dev/null >out.txt 2>err.txt &
pid=$!
# The output is held back until the end (standard output is no terminal).
sleep 0.5
kill -SEGV "$pid"
wait "$pid"
check "signal exit code" "70" "$?"
check "output before the signal" "before" "$(cat out.txt)"
check "signal report" "zubrun: internal fault at line 20 (address &00000000)" "$(cat err.txt)"

finish
