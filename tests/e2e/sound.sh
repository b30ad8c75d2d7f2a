#!/usr/bin/env bash
# What SOUND and ENVELOPE play, measured with sox in the WAV files of
# headless runs with --audio-file: pitch, level and length of a tone, the
# shape an envelope gives, sync between channels and a full queue. The
# synthesis runs at the rate of a device, so the programs wait for their
# notes with TIME loops.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

if ! command -v sox >/dev/null; then
    echo "FAIL sox is not installed (./setup installs it)"
    echo "0 passed, 1 failed"
    exit 1
fi

# play NAME: runs NAME.bas (from standard input) headless into NAME.wav.
play() {
    cat >"$1.bas"
    "$engine" --headless --audio-file "$1.wav" "$1.bas" </dev/null >"$1.out" 2>&1
}

# stat FILE START LENGTH FIELD [EFFECTS...]: one figure of sox's stat for
# LENGTH from START (seconds, or samples with an "s").
stat() {
    local file="$1" start="$2" length="$3" field="$4"
    shift 4
    sox "$file" -n trim "$start" "$length" "$@" stat 2>&1 | awk -F: -v k="$field" '$1 ~ k { gsub(/ /, "", $2); print $2 }'
}

# peak FILE START LENGTH: the frequency of the strongest spectral line.
peak() {
    sox "$1" -n trim "$2" "$3" stat -freq 2>&1 \
        | awk 'NF == 2 && $1 + 0 > 50 { if ($2 + 0 > m) { m = $2 + 0; f = $1 } } END { print f }'
}

samples() { soxi -s "$1"; }

# 440 Hz at full loudness for 20 buffer periods (22000 samples), then the
# oscillator stands still.
play tone <<'EOF'
SOUND 1,-15,136,20
T%=TIME+150:REPEAT UNTIL TIME>T%
EOF
check_condition "tone format" 'a == "22050" && b == "1"' "$(soxi -r tone.wav)" "$(soxi -c tone.wav)"
check_condition "tone length follows time" 'a >= 1.3 * 22050 && a <= 3 * 22050' "$(samples tone.wav)"
check_condition "tone is 440 Hz" 'a >= 434 && a <= 446' "$(peak tone.wav 0.1 0.8)"
check_condition "tone at full level" 'a == 0.25' "$(stat tone.wav 0 0.9 'Maximum amplitude')"
check_condition "tone sounds to its end" 'a > 0.01' "$(stat tone.wav 21000s 1000s 'RMS *delta')"
check_condition "tone stops after a second" 'a == 0' "$(stat tone.wav 22000s 5000s 'Maximum delta')"

# Pitch 100 is middle C.
play middle-c <<'EOF'
SOUND 2,-15,100,10
T%=TIME+60:REPEAT UNTIL TIME>T%
EOF
check_condition "pitch 100 is 261.8 Hz" 'a >= 256 && a <= 268' "$(peak middle-c.wav 0.05 0.4)"

# An envelope: a step a tick, the attack +4 a step up to 124 (31 ticks),
# no decay or sustain change, the release -4 a step after the note's 20
# periods.
play envelope <<'EOF'
ENVELOPE 1,1,0,0,0,0,0,0,4,0,0,-4,124,124
SOUND 1,1,136,20
T%=TIME+160:REPEAT UNTIL TIME>T%
EOF
early="$(stat envelope.wav 0 0.05 'RMS *amp')"
rising="$(stat envelope.wav 0.15 0.05 'RMS *amp')"
full="$(stat envelope.wav 0.5 0.4 'RMS *amp')"
falling="$(stat envelope.wav 1.06 0.05 'RMS *amp')"
after="$(stat envelope.wav 1.4 0.1 'RMS *amp')"
check_condition "attack starts quiet" 'a < 0.5 * b' "$early" "$rising"
check_condition "attack rises" 'a < 0.8 * b' "$rising" "$full"
check_condition "sustain is loud" 'a > 0.2' "$full"
check_condition "release falls" 'a < 0.8 * b && a > 0' "$falling" "$full"
check_condition "release ends in silence" 'a == 0' "$after"

# Sync: a note with sync count 1 waits for a partner (about six periods
# here, at least four however loaded the machine); both start in the
# buffer period after the second SOUND.
play sync <<'EOF'
SOUND &101,-15,200,10
T%=TIME+30:REPEAT UNTIL TIME>T%
SOUND &102,-15,40,10
T%=TIME+80:REPEAT UNTIL TIME>T%
EOF
sox sync.wav sync-trimmed.wav silence 1 1s 0.5%
onset=$(($(samples sync.wav) - $(samples sync-trimmed.wav)))
check_condition "sync note waits" 'a >= 4 * 1100' "$onset"
check_condition "sync starts at a buffer period" 'a % 1100 == 0' "$onset"
for band in "1108 100h" "110 30h"; do
    first="$(stat sync.wav "${onset}s" 1100s 'RMS *amp' bandpass $band)"
    later="$(stat sync.wav "$((onset + 3300))s" 1100s 'RMS *amp' bandpass $band)"
    check_condition "sync: $band Hz sounds from the first period" 'a > 0.8 * b && b > 0.1' "$first" "$later"
done

# A queue holds four notes: the fifth SOUND waits until the first has
# finished (its four periods and the period that ends it), then plays.
play queue <<'EOF'
T%=TIME
FOR I%=1 TO 4:SOUND 3,-15,136,4:NEXT
PRINT ADVAL(-8)
SOUND 3,-15,100,4
PRINT TIME-T%
T%=TIME+100:REPEAT UNTIL TIME>T%
EOF
check_condition "a full queue has no room" 'a == 0' "$(sed -n 1p queue.out)"
check_condition "the fifth note waits for room" 'a >= 20 && a <= 60' "$(sed -n 2p queue.out)"
check_condition "five notes play" 'a >= 434 && a <= 446' "$(peak queue.wav 0.05 0.7)"
check_condition "the fifth note plays" 'a >= 256 && a <= 268' "$(peak queue.wav 0.82 0.15)"

# The file keeps time: the quiet between two notes is in it.
play gap <<'EOF'
SOUND 1,-15,136,4
T%=TIME+50:REPEAT UNTIL TIME>T%
SOUND 1,-15,100,4
T%=TIME+40:REPEAT UNTIL TIME>T%
EOF
check_condition "gap: the first note" 'a >= 434 && a <= 446' "$(peak gap.wav 0.02 0.15)"
check_condition "gap: quiet between" 'a == 0' "$(stat gap.wav 0.22 0.2 'Maximum delta')"
check_condition "gap: the second note after half a second" 'a >= 256 && a <= 268' "$(peak gap.wav 0.58 0.12)"

# SOUND OFF stops the sound: the file ends with it.
play off <<'EOF'
SOUND 1,-15,100,255
T%=TIME+30:REPEAT UNTIL TIME>T%
SOUND OFF
T%=TIME+30:REPEAT UNTIL TIME>T%
EOF
check_condition "SOUND OFF stops the output" 'a >= 0.2 * 22050 && a <= 0.45 * 22050' "$(samples off.wav)"

finish
