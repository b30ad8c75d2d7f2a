#!/usr/bin/env bash
# A full disk: writes to a 64 KB memory file system end with error 198
# "Disk full", the channel can still be closed, *SAVE reports it too, and a
# spool file that fills the disk while an error is reported stops spooling
# without upsetting the report.
# Skipped (passing) where this machine does not let us mount one.
set -u
engine="$1"
work="$(mktemp -d)"
mounted=""
cleanup() {
    [ -n "$mounted" ] && umount "$work/disk"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/disk"
if ! mount -t tmpfs -o size=64k tmpfs "$work/disk" 2>/dev/null; then
    echo "skipped: no tmpfs can be mounted here"
    exit 0
fi
mounted=yes
cat > "$work/full.bas" <<'PROGRAM'
ON ERROR PRINT "write: ";ERR;" ";REPORT$;" at ";PTR#F%:GOTO 30
F%=OPENOUT "disk/big":FOR I%=1 TO 200000:BPUT#F%,I%:NEXT:PRINT "all written"
30 ON ERROR PRINT "close: ";ERR;" ";REPORT$:GOTO 50
CLOSE#F%:PRINT "closed"
50 ON ERROR PRINT "again: ";ERR;" ";REPORT$:GOTO 70
CLOSE#F%
70 *DELETE disk/big.ZUB
DIM M% 100000
ON ERROR PRINT "save: ";ERR;" ";REPORT$:END
OSCLI "SAVE disk/mem "+STR$~M%+" +18000"
PRINT "saved"
PROGRAM
cd "$work" || exit 1
out="$("$engine" --headless full.bas </dev/null)"
expected="write: 198 Disk full at 65792
close: 198 Disk full
again: 222 Invalid channel
save: 198 Disk full
>"
if [ "$out" != "$expected" ]; then
    echo "FAIL: expected"
    echo "$expected"
    echo "got"
    echo "$out"
    exit 1
fi

# The disk is filled, then the spool file's first block is written back
# while the report of an untrapped error is printed.
cat > "$work/spool.bas" <<'PROGRAM'
ON ERROR GOTO 20
F%=OPENOUT "disk/fill":FOR I%=1 TO 200000:BPUT#F%,I%:NEXT
20 ON ERROR OFF
CLOSE#0
*SPOOL disk/log
PRINT STRING$(250,"x");
ERROR 1,"boom"
PROGRAM
out="$("$engine" --headless spool.bas </dev/null 2>&1)"
status=$?
expected="$(printf '%0250d' 0 | tr 0 x)
boom
>"
if [ "$status" != 0 ] || [ "$out" != "$expected" ]; then
    echo "FAIL: exit status $status, output"
    echo "$out"
    exit 1
fi
echo "2 passed, 0 failed"
