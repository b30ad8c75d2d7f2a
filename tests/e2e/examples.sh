#!/usr/bin/env bash
# Every example program runs to its end without a window and without an
# error. Each is run with a first line added that reports any error it
# raises; Escape (error 17), which ends a wait for a key at the end of the
# input, is a normal end. The ones with fixed output are checked in part.
# Usage: examples.sh ZUBRUN
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
examples="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZUBRUN_HEADLESS=1

for example in "$examples"/*.bas; do
    name="$(basename "$example")"
    {
        echo 'ON ERROR IF ERR <> 17 THEN PRINT "example failed: "; REPORT$; " (error "; ERR; ")" : END ELSE END'
        cat "$example"
    } > "$work/$name"
    timeout 20 "$engine" "$work/$name" </dev/null >"$work/$name.out" 2>&1
    check "$name exit code" "0" "$?"
    check "$name reports no error" "" "$(grep -a 'example failed' "$work/$name.out")"
    check "$name ends at the prompt" ">" "$(tail -c 1 "$work/$name.out")"
done

# A few lines of the examples whose results do not vary.
out() { tr -d '\r' <"$work/$1.out"; }
check "procedures: 12!" "12! = 479001600" "$(out procedures.bas | grep '^12!')"
check "procedures: moves" "That took 7 moves." "$(out procedures.bas | grep '^That took')"
check "strings: backwards" "Backwards: !dlroW ,olleH" "$(out strings.bas | grep '^Backwards')"
check "numbers: primes" "2 3 5 7 11 13 17 19 23 29 31 37 41 43 47 53 59 61 67 71 73 79 83 89 97 " \
      "$(out numbers.bas | grep -A1 '^Primes' | tail -1)"
check "numbers: fixed point" "     3.000     9.000    27.000     1.732" "$(out numbers.bas | grep '^     3.000')"

# The guessing game answers a guess and ends when it is right.
for guess in $(seq 1 100); do echo "$guess"; done > "$work/guesses"
"$engine" "$examples/guess.bas" <"$work/guesses" >"$work/guess.out" 2>&1
check "guess: right at last" "1" "$(grep -c '^Right, it was' "$work/guess.out")"

finish
