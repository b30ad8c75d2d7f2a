#!/usr/bin/env bash
# Printing to a real print queue: a print server of the test's own, on a
# socket in a temporary folder, with one queue that keeps what it is sent.
# Each page must arrive as a job of its own, as PDF, on the default queue and
# on the queue *PRINTER names. Skipped when the server is not installed or
# does not start.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

for tool in cupsd lpadmin lpstat pdftotext; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done
PATH="$PATH:/usr/sbin"

mkdir -p spool tmp cache state log
cat > cupsd.conf <<EOF
Listen $work/server.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
PreserveJobFiles Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat > cups-files.conf <<EOF
ServerRoot $work
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
FileDevice Yes
EOF
cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" >/dev/null 2>&1 &
server_pid=$!

# The client side: this server only, no user or system defaults.
export CUPS_SERVER="$work/server.sock" HOME="$work" ZUBRUN_HEADLESS=1
unset LPDEST PRINTER
for _ in $(seq 50); do
    [ -S "$work/server.sock" ] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
    echo "skipped: the print server did not start"
    exit 0
fi
# Queues that pass the document through unchanged and keep it.
for queue in first second; do
    if ! lpadmin -p "$queue" -E -v "file:///dev/null" -m raw >/dev/null 2>&1; then
        echo "skipped: the print server does not take a queue"
        exit 0
    fi
done
lpadmin -d first

# The jobs of [1] once they are done, one line each, oldest first.
jobs_of() {
    for _ in $(seq 50); do
        [ -z "$(lpstat -o "$1" 2>/dev/null)" ] && break
        sleep 0.1
    done
    lpstat -W completed -o "$1" 2>/dev/null | sort -t- -k2 -n
}
# The text of the document of job [1].
document() {
    local file
    file="$(printf 'spool/d%05d-001' "$1")"
    [ "$(head -c 5 "$file" 2>/dev/null)" = "%PDF-" ] || { echo "not a PDF"; return; }
    pdftotext "$file" - 2>/dev/null | tr -d '\f' | grep -v '^$' | tr '\n' '/'
}

# Two pages on the default queue: two jobs, each a PDF of one page.
cat > two.bas <<'BAS'
10 VDU 2:PRINT "page one":VDU 12
20 PRINT "page two"
BAS
"$engine" --headless two.bas </dev/null >/dev/null 2>&1
check "default queue: jobs" "2" "$(jobs_of first | wc -l)"
check "first job" "page one/" "$(document 1)"
check "second job" "page two/" "$(document 2)"

# *PRINTER sends what follows to the queue it names.
cat > named.bas <<'BAS'
10 *PRINTER second
20 VDU 2:PRINT "to the second queue"
BAS
"$engine" --headless named.bas </dev/null >/dev/null 2>&1
check "named queue: jobs" "1" "$(jobs_of second | wc -l)"
check "named queue: default untouched" "2" "$(jobs_of first | wc -l)"
check "named queue: document" "to the second queue/" "$(document 3)"

finish
