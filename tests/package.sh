#!/usr/bin/env bash
# Checks the Debian package made by ./setup package: its dependencies, that
# it holds every installed file (and no cache that the system's triggers
# make), and that the engine unpacked from it into a scratch root runs the
# examples, reads its manual page and packs a program. Not part of ctest:
# making the package takes a full build.
# Usage: tests/package.sh [PACKAGE.deb]   (default: the one in build/)
set -u
source "$(dirname "${BASH_SOURCE[0]}")/checks.bash"
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
deb="${1:-$(ls -t build/zubrun_*.deb 2>/dev/null | head -1)}"
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "package.sh: no package; make one with ./setup package" >&2
    exit 2
fi
deb="$(realpath "$deb")"
echo "checking $deb"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The run-time packages.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libsdl2-2.0-0 libfreetype6 libfontconfig1 libcairo2 libcups2 libfluidsynth3 libunicorn2 \
               fonts-terminus-otb timgm6mb-soundfont; do
    has "depends on $package" "$depends" "$package"
done
check "package name" "zubrun" "$(dpkg-deb -f "$deb" Package)"

# Unpacked into a scratch root: every file in its place.
root="$work/root"
dpkg -x "$deb" "$root"; check "dpkg -x" "0" "$?"
for file in bin/zubrun share/man/man1/zubrun.1.gz share/applications/zubrun.desktop \
            share/mime/packages/zubrun.xml share/icons/hicolor/scalable/apps/zubrun.svg \
            share/icons/hicolor/scalable/mimetypes/application-x-zub-program.svg \
            share/icons/hicolor/scalable/mimetypes/text-x-zub-basic.svg \
            share/doc/zubrun/examples/hello.bas share/doc/zubrun/examples/procedures.bas; do
    [ -f "$root/usr/$file" ]; check "/usr/$file" "0" "$?"
done
[ -x "$root/usr/bin/zubrun" ]; check "engine executable" "0" "$?"
[ ! -e "$root/usr/share/mime/mime.cache" ] && [ ! -e "$root/usr/share/applications/mimeinfo.cache" ]
check "no caches in the package" "0" "$?"

# The unpacked engine runs the examples without a window, from another folder.
engine="$root/usr/bin/zubrun"
examples="$root/usr/share/doc/zubrun/examples"
cd "$work" || exit 1
export ZUBRUN_HEADLESS=1
out="$("$engine" "$examples/hello.bas" </dev/null)"; check "hello runs" "0" "$?"
has "hello prints" "$out" "Hello from ZUB BASIC"
out="$("$engine" "$examples/procedures.bas" </dev/null | tr -d '\r')"
has "procedures: 12!" "$out" "12! = 479001600"
check "ends at the prompt" ">" "${out: -1}"
check "version" "zubrun $(dpkg-deb -f "$deb" Version)" "$("$engine" --version)"

# It tokenises, packs (the stripped engine carries a program as well) and
# runs the packed program.
"$engine" --tokenise "$examples/strings.bas" -o strings.zub; check "tokenise" "0" "$?"
"$engine" --pack strings.zub -o strings-app; check "pack" "0" "$?"
out="$(./strings-app </dev/null | tr -d '\r')"; has "packed program runs" "$out" "Backwards: !dlroW ,olleH"

# Its manual page renders.
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/zubrun.1.gz" >page.txt 2>page.err
check "man page" "0:" "$?:$(cat page.err)"
has "man page text" "$(cat page.txt)" "EXIT STATUS"

finish
