#!/usr/bin/env bash
# Serial ports through a pseudo-terminal standing in for COM1 (ZUBRUN_COM1
# names the device): settings in both forms, BPUT# and BGET#, EXT# counting
# the bytes waiting, PTR# refused, a fifth port, a bad setting giving 0, and
# Escape ending a wait for a byte (the Escape error follows at once).
set -u
engine="$(realpath "$1")"
command -v python3 >/dev/null 2>&1 || { echo "skipped: no python3"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cat > serial.bas <<'PROGRAM'
C%=OPENUP "COM1:9600,n,8,1"
PRINT "channel ";C%;" ";@hfile%(C%)>0
PRINT "bad setting ";OPENIN("COM1:1234,q")
PRINT "no port ";OPENIN("COM3:")
BPUT#C%,"ping"
REPEAT UNTIL EXT#C%>=4
PRINT "waiting ";EXT#C%
PRINT "got ";GET$#C%;" ";EXT#C%
D%=OPENIN "com1: baud=19200 parity=E data=7 stop=2"
PRINT "keywords ";D%
CLOSE#D%
ON ERROR PRINT "ptr: ";REPORT$;" ";ERR:GOTO 100
P%=PTR#C%
100 ON ERROR PRINT "fifth: ";REPORT$;" ";ERR:GOTO 110
FOR I%=1 TO 4:X%=OPENIN "COM1:":NEXT
110 ON ERROR PRINT "wait: ";REPORT$;" ";ERR:END
X%=BGET#C%
PROGRAM
cat > driver.py <<'DRIVER'
import os, pty, subprocess, sys, time
master, slave = pty.openpty()
env = dict(os.environ, ZUBRUN_COM1=os.ttyname(slave), ZUBRUN_HEADLESS="1")
env["ZUBRUN_COM3"] = "/nonexistent"
keys_r, keys_w = os.pipe()
engine = subprocess.Popen([sys.argv[1], "--headless", "serial.bas"], stdin=keys_r,
                          stdout=subprocess.PIPE, env=env)
os.close(keys_r)
got = b""
deadline = time.time() + 10
while len(got) < 5 and time.time() < deadline:
    got += os.read(master, 16)
os.write(master, b"pong\r")
# The program then waits for a byte that never comes: Escape ends the wait.
time.sleep(1.0)
os.write(keys_w, b"\x1b")
os.close(keys_w)
out, _ = engine.communicate(timeout=10)
print(repr(got))
sys.stdout.write(out.decode("latin-1"))
DRIVER
out="$(timeout 30 python3 driver.py "$engine")"
expected="b'ping\\n'
channel 1 -1
bad setting 0
no port 0
waiting 5
got pong 0
keywords 2
ptr: Invalid channel 222
fifth: Too many open files 192
wait: Escape 17
>"
if [ "$out" != "$expected" ]; then
    echo "FAIL: expected"
    echo "$expected"
    echo "got"
    echo "$out"
    exit 1
fi
echo "1 passed, 0 failed"
