#!/usr/bin/env bash
# The libraries a run does not need are not loaded: a headless run of a
# plain program opens none of the window, synthesiser, printing and
# emulator libraries. The synthesiser and the emulator, each opened at its
# first use, work together whichever comes first (both use functions of
# GLib's names).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# loaded NAME.bas: runs it headless, its output in NAME.out, and lists the
# libraries the dynamic loader opened for it.
loaded() {
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/$1.ld" timeout 30 "$engine" --headless "$1.bas" </dev/null >"$1.out" 2>&1
    sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' "$1".ld.* | sort -u | tr '\n' ' '
    rm -f "$1".ld.*
}

printf 'PRINT "plain"\n' >plain.bas
libraries="$(loaded plain)"
check "plain output" "plain" "$(tr -d '\r' <plain.out | head -1)"
has "plain run loads fontconfig" "$libraries" "libfontconfig.so.1"
for library in libSDL2 libfluidsynth libcups libcairo libunicorn; do
    check "plain run without $library" "" "$(grep -o "$library[^ ]*" <<<"$libraries")"
done

# A one-note MIDI file, and machine code that returns 42 (MOV EAX,42: RET).
cat >prelude.bas <<'PROGRAM'
DATA &4D,&54,&68,&64,0,0,0,6,0,0,0,1,0,96
DATA &4D,&54,&72,&6B,0,0,0,15,0,&C0,0,0,&90,60,100,24,&80,60,0,0,&FF,&2F,0
F%=OPENOUT "tune.mid":FOR J%=1 TO 37:READ B%:BPUT#F%,B%:NEXT:CLOSE#F%
DIM code% 7:code%!0=&2AB8:code%!4=&C300
PROGRAM
play='*PLAY tune\nPRINT "playing ";@midi%%<>0\n'
call='PRINT "code ";USR(code%%)\n'
wait='T%%=TIME:REPEAT UNTIL @midi%%=0 OR TIME-T%%>300:PRINT "ended ";@midi%%=0\n'
{ cat prelude.bas; printf "$play$call$wait"; } >play_call.bas
{ cat prelude.bas; printf "$call$play$wait"; } >call_play.bas
for order in play_call call_play; do
    libraries="$(loaded $order)"
    out="$(tr -d '\r' <$order.out)"
    has "$order plays" "$out" "playing -1"
    has "$order runs the code" "$out" "code 42"
    has "$order ends" "$out" "ended -1"
    has "$order loads the synthesiser" "$libraries" "libfluidsynth"
    has "$order loads the emulator" "$libraries" "libunicorn"
done

finish
