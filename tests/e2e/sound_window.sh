#!/usr/bin/env bash
# Sound in the real window on a virtual X display: with an audio device
# (SDL's dummy driver, which takes samples at the device's rate) the notes
# drain through the device callback; with no device at all the sound is
# dropped at the same rate, so a program that fills a queue never hangs.
# Usage: sound_window.sh ZUBRUN
set -u
engine="$(realpath "$1")"

tools=(Xvfb)
source "$(dirname "${BASH_SOURCE[0]}")/x-display.bash"

# Five notes of four periods: the fifth waits about a quarter of a second
# for room, and all are done within a second and a half. The wait also
# holds the audio device's start, which on a loaded machine has taken most
# of a second, so only a wait far beyond that counts as a fault.
cat > "$work/notes.bas" <<'EOF2'
T%=TIME
FOR I%=1 TO 5:SOUND 1,-15,136,4:NEXT
PRINT "waited ";TIME-T%
T%=TIME+150:REPEAT UNTIL TIME>T%
PRINT "done ";ADVAL(-6)
QUIT
EOF2

for driver in dummy none; do
    (cd "$work" && SDL_AUDIODRIVER=$driver timeout 20 "$engine" --dump-text screen.txt notes.bas </dev/null >"$work/stdout" 2>"$work/stderr")
    status=$?
    [ "$status" -eq 0 ] || fail "$driver: exit code $status: $(cat "$work/stderr")"
    waited="$(sed -n 's/^waited //p' "$work/screen.txt")"
    [ -n "$waited" ] && [ "$waited" -ge 15 ] && [ "$waited" -le 250 ] || fail "$driver: the fifth note waited [$waited] centiseconds"
    grep -qx 'done 16' "$work/screen.txt" || fail "$driver: the queue did not drain"
done
echo "sound window test passed"
exit 0
