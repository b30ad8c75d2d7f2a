#!/usr/bin/env bash
# *PLAY measured with sox in the WAV files of headless runs with
# --audio-file: a one-note MIDI file made here sounds for as long as the
# file says, mixes with SOUND, stops with SOUND OFF; without a soundfont
# *PLAY fails at once.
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

# note FILE KEY TICKS: a MIDI file of one track at 96 ticks a quarter note
# and the default 120 beats a minute (192 ticks a second): piano, KEY on at
# once, off after TICKS (below 16384), the end of the track.
note() {
    local key delta
    key="$(printf '\\x%02x' "$2")"
    delta="$(printf '\\x%02x\\x%02x' $((0x80 | $3 >> 7)) $(($3 & 0x7F)))"
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60' >"$1"
    printf 'MTrk\x00\x00\x00\x10\x00\xc0\x00\x00\x90'"$key"'\x64'"$delta"'\x80'"$key"'\x00\x00\xff\x2f\x00' >>"$1"
}

# play NAME: runs NAME.bas (from standard input) headless into NAME.wav.
play() {
    cat >"$1.bas"
    timeout 30 "$engine" --headless --audio-file "$1.wav" "$1.bas" </dev/null >"$1.out" 2>&1
}

stat() { # FILE START LENGTH FIELD [EFFECTS...]
    local file="$1" start="$2" length="$3" field="$4"
    shift 4
    sox "$file" -n trim "$start" "$length" "$@" stat 2>&1 | awk -F: -v k="$field" '$1 ~ k { gsub(/ /, "", $2); print $2 }'
}

peak() { # FILE START LENGTH: the frequency of the strongest spectral line
    sox "$1" -n trim "$2" "$3" stat -freq 2>&1 \
        | awk 'NF == 2 && $1 + 0 > 50 { if ($2 + 0 > m) { m = $2 + 0; f = $1 } } END { print f }'
}

seconds() { soxi -D "$1"; }

# Middle C for one second; the program waits for @midi% to return to 0,
# so the file is about as long as the music.
note c4.mid 60 192
play one <<'EOF2'
*PLAY c4
PRINT @midi%<>0
T%=TIME:REPEAT UNTIL @midi%=0 OR TIME-T%>500
PRINT (TIME-T%) DIV 10
EOF2
check_condition "@midi% set while playing" 'a == -1' "$(sed -n 1p one.out)"
check_condition "@midi% back to 0 after a second" 'a >= 9 && a <= 14' "$(sed -n 2p one.out | tr -d ' ')"
check_condition "format" 'a == "22050" && b == "1"' "$(soxi -r one.wav)" "$(soxi -c one.wav)"
check_condition "length of the music" 'a >= 0.95 && a <= 1.6' "$(seconds one.wav)"
check_condition "sounds" 'a > 0.005' "$(stat one.wav 0.05 0.8 'RMS *amp')"
# The piano's strongest line is middle C or its octave.
check_condition "sounds middle C" '(a >= 255 && a <= 268) || (a >= 510 && a <= 536)' "$(peak one.wav 0.05 0.8)"
check_condition "sounds to the note's end" 'a > 0.001' "$(stat one.wav 0.85 0.1 'RMS *amp')"

# A SOUND tone (440 Hz) and the MIDI file (C two octaves up) in the same
# samples.
note c6.mid 84 192
play mixed <<'EOF2'
SOUND 1,-10,136,20
*PLAY c6
T%=TIME+100:REPEAT UNTIL TIME>T%
EOF2
play tone <<'EOF2'
SOUND 1,-10,136,20
T%=TIME+100:REPEAT UNTIL TIME>T%
EOF2
check_condition "mixed: the tone" 'a > 0.02 && a > 5 * b' "$(stat mixed.wav 0.1 0.7 'RMS *amp' bandpass 440 40h)" \
    "$(stat one.wav 0.1 0.7 'RMS *amp' bandpass 440 40h)"
check_condition "mixed: the music" 'a > 3 * b' "$(stat mixed.wav 0.1 0.7 'RMS *amp' bandpass 1047 30h)" \
    "$(stat tone.wav 0.1 0.7 'RMS *amp' bandpass 1047 30h)"

# SOUND OFF stops a long note: @midi% is 0 and the file ends there.
note long.mid 60 1920
play off <<'EOF2'
*PLAY long
T%=TIME+30:REPEAT UNTIL TIME>T%
SOUND OFF
PRINT @midi%
T%=TIME+30:REPEAT UNTIL TIME>T%
EOF2
check_condition "SOUND OFF: @midi% is 0" 'a == 0' "$(sed -n 1p off.out | tr -d ' ')"
check_condition "SOUND OFF stops the music" 'a >= 0.2 && a <= 0.5' "$(seconds off.wav)"

# Without a soundfont *PLAY fails at once, and nothing is left playing.
cat >nofont.bas <<'EOF2'
ON ERROR PRINT ERR;" ";REPORT$;" ";@midi%:END
*PLAY c4
PRINT "played"
EOF2
check_condition "no soundfont" 'a == "245 Device unavailable 0"' "$(ZUBRUN_SOUNDFONT="$work/none.sf2" timeout 10 "$engine" --headless nofont.bas </dev/null 2>&1 | head -1 | sed 's/^ *//; s/  */ /g')"

finish
