#!/usr/bin/env bash
# The command line: program file names, exit codes, the tokenise/list round
# trip, packing, usage errors and tokenising errors.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export ZUBRUN_HEADLESS=1

# Missing files and an empty command line end with exit code 1 and no output.
out="$("$engine" nosuch </dev/null 2>&1)"; check "missing file" "1:" "$?:$out"
out="$("$engine" </dev/null 2>&1)"; check "no program" "1:" "$?:$out"
out="$("$engine" '"quoted"' </dev/null 2>&1)"; check "quoted name" "1:" "$?:$out"

# ".zub" is appended only when the last component has no dot.
printf '\x00\xff\xff' > demo.zub
out="$("$engine" demo </dev/null)"; check "demo opens demo.zub" "0:>" "$?:$out"
mkdir -p a.b && cp demo.zub a.b/demo.zub
out="$("$engine" a.b/demo </dev/null)"; check "a.b/demo opens a.b/demo.zub" "0:>" "$?:$out"
out="$("$engine" demo. </dev/null 2>&1)"; check "demo. is used unchanged" "1:" "$?:$out"

# Usage errors exit with 2 and a message.
"$engine" --bogus >/dev/null 2>err.txt; check "unknown option" "2" "$?"
[ -s err.txt ]; check "unknown option message" "0" "$?"
"$engine" --tokenise x.bas >/dev/null 2>&1; check "missing -o" "2" "$?"
"$engine" --help >/dev/null; check "--help" "0" "$?"
out="$("$engine" --version)"; check "--version" "zubrun" "${out%% *}"

# Tokenise, list and tokenise the listing again: the same bytes.
cat > prog.bas <<'BAS'
10 REM round trip
20 FOR I%=1 TO 3:PRINT "I=";I%:NEXT
30 IF I%>2 THEN 50 ELSE 40
40 GOTO 10
50 ON I% GOTO 10, 20,30
   PRINT "unnumbered" : *HELP
60 DATA 1,"two",PRINT
BAS
"$engine" --tokenise prog.bas -o prog.zub; check "tokenise" "0" "$?"
"$engine" --list prog.zub > listed.bas; check "list" "0" "$?"
"$engine" --tokenise listed.bas -o again.zub; check "tokenise listing" "0" "$?"
cmp -s prog.zub again.zub; check "round trip identical" "0" "$?"

# A source line that cannot be tokenised is reported with its line.
printf '10 PRINT\n20 GOTO 70000\n' > toobig.bas
out="$("$engine" --tokenise toobig.bas -o x.zub 2>&1)"; check "Number too big" "1:toobig.bas:2: Number too big" "$?:$out"
printf '70000 PRINT\n' > toobig2.bas
out="$("$engine" toobig2.bas 2>&1 </dev/null)"; check "line number too big" "1:toobig2.bas:1: Number too big" "$?:$out"

# Lines that all have numbers are sorted, a later one replacing an earlier
# one with its number, a bare number deleting one; blank lines are dropped.
printf '30 PRINT "C"\n\n10 PRINT "A"\n20 PRINT "X"\n40 PRINT "D"\n20 PRINT "B"\n40\n\n' > shuffled.bas
printf '10 PRINT "A"\n20 PRINT "B"\n30 PRINT "C"\n' > sorted.bas
"$engine" --tokenise shuffled.bas -o shuffled.zub; check "tokenise shuffled" "0" "$?"
"$engine" --tokenise sorted.bas -o sorted.zub; check "tokenise sorted" "0" "$?"
cmp -s shuffled.zub sorted.zub; check "shuffled tokenises sorted" "0" "$?"

# Among unnumbered lines, a number out of order stops the load: nothing runs.
printf 'PRINT "start"\n30 PRINT "thirty"\n20 PRINT "twenty"\n' > order.bas
out="$("$engine" order.bas 2>err.txt </dev/null)"
check "out of order" "1::order.bas:3: line 20 is out of order (after 30)" "$?:$out:$(cat err.txt)"
printf '10 PRINT\nPRINT\n10 PRINT\n' > repeat.bas
out="$("$engine" --tokenise repeat.bas -o x.zub 2>&1)"; check "repeat among unnumbered" "1:repeat.bas:3: line 10 is out of order (after 10)" "$?:$out"

# A packed executable runs its appended program whatever its command line.
printf '\x08\x0a\x00\xf1"A"\x0c\x00\xff\xff' > bad.zub
"$engine" --pack bad.zub -o bad-app >/dev/null 2>&1; check "bad image refused" "1" "$?"
"$engine" --pack demo.zub -o app; check "pack" "0" "$?"
[ -x app ]; check "app executable" "0" "$?"
out="$(./app nosuch --bogus </dev/null)"; check "packed app runs its program" "0:>" "$?:$out"
./app --pack demo.zub -o app2 >/dev/null 2>&1 </dev/null
[ ! -e app2 ]; check "packed app takes no options" "0" "$?"

# An image of 1042432 bytes or more is not loaded: the no-program path.
head -c 1042432 /dev/zero | tr '\0' '\r' > huge.zub
out="$("$engine" huge.zub </dev/null)"; check "huge image not loaded" "0:>" "$?:$out"

finish
