#!/usr/bin/env bash
# Bitmap files of 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and
# top-down, made by tests/e2e/bitmap_files.py, drawn with *DISPLAY at their
# own size and stretched, and compared pixel by pixel through TINT with the
# colours the script put in them.
set -u
engine="$1"
command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/bitmap_files.py" "$work" || exit 1
cd "$work" || exit 1
ZUBRUN_HEADLESS=1 timeout 20 "$engine" --headless show.bas </dev/null > actual.out 2>&1
# The prompt after the run is not part of the comparison.
sed -i 's/>$//' actual.out
sed -i '/^$/d' actual.out
if ! cmp -s expected.out actual.out; then
    echo "FAIL: the colours read back differ"
    diff expected.out actual.out | head -20
    exit 1
fi
echo "1 passed, 0 failed"
