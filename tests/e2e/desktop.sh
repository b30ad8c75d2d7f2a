#!/usr/bin/env bash
# The files installed for the desktop and for man: the desktop entry and the
# file types pass their validators and agree with each other and with the
# icons, the manual page renders without warnings and lists the same
# options and environment variables as --help.
# Usage: desktop.sh ZUBRUN
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../checks.bash"
engine="$(realpath "$1")"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
desktop="$source_dir/docs/desktop"
page="$source_dir/docs/zubrun.1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The validators come with ./setup; without them the test cannot pass.
for tool in desktop-file-validate xmllint update-mime-database man; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (./setup installs it)"
        exit 1
    fi
done

# The desktop entry: no errors, no warnings, no hints.
out="$(desktop-file-validate "$desktop/zubrun.desktop" 2>&1)"; check "desktop-file-validate" "0:" "$?:$out"

# Every XML file is well formed; the file types are read by the tool that
# builds the desktop's type database, which reports any element it cannot use.
for file in "$desktop"/*.xml "$desktop"/*.svg; do
    out="$(xmllint --noout "$file" 2>&1)"; check "xmllint $(basename "$file")" "0:" "$?:$out"
done
mkdir -p "$work/share/mime/packages"
cp "$desktop/zubrun.xml" "$work/share/mime/packages/"
out="$(XDG_DATA_DIRS="$work/share" update-mime-database "$work/share/mime" 2>&1)"
check "update-mime-database" "0:" "$?:$out"
check "globs" "50:application/x-zub-program:*.zub 50:text/x-zub-basic:*.bas" \
      "$(grep -v '^#' "$work/share/mime/globs2" | sort | tr '\n' ' ' | sed 's/ $//')"
check "sources are text" "text/x-zub-basic text/plain" "$(cat "$work/share/mime/subclasses")"

# The entry opens exactly the types that are defined, and every icon named
# by the entry or a type is drawn.
types="$(xmllint --xpath "//*[local-name()='mime-type']/@type" "$desktop/zubrun.xml" \
         | sed 's/ *type="\([^"]*\)"/\1\n/g' | sed '/^$/d' | sort | tr '\n' ';')"
entry_types="$(sed -n 's/^MimeType=//p' "$desktop/zubrun.desktop" | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ';')"
check "MimeType= matches the types" "$types" "$entry_types"
icons="$(sed -n 's/^Icon=//p' "$desktop/zubrun.desktop")
$(xmllint --xpath "//*[local-name()='icon']/@name" "$desktop/zubrun.xml" | sed 's/ *name="\([^"]*\)"/\1\n/g')"
check "icons named" "3" "$(echo $icons | wc -w)"
for icon in $icons; do
    [ -f "$desktop/$icon.svg" ]; check "icon $icon drawn" "0" "$?"
done

# The manual page renders without a warning and has the usual sections.
MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err"
check "man renders" "0:" "$?:$(cat "$work/page.err")"
sections="$(grep -E '^[A-Z][A-Z ]+$' "$work/page.txt" | tr '\n' ',')"
check "sections" "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,ENVIRONMENT,FILES,EXIT STATUS,EXAMPLES," "$sections"

# The options: in --help, the words beginning with "-" in the left column
# of the lines that start with an option; in the page, those in the tags
# of the OPTIONS section.
"$engine" --help >"$work/help.txt"; check "--help" "0" "$?"
help_options="$(grep -E '^  -' "$work/help.txt" | sed -E 's/^  //; s/   .*//' \
                | tr ' ' '\n' | grep -E '^-' | sort -u | tr '\n' ' ')"
page_options="$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' \
                | sed -E 's/\\-/-/g; s/^\.[A-Z]+ //; s/"[^"]*"//g' \
                | tr ' ' '\n' | grep -E '^-' | sort -u | tr '\n' ' ')"
check "the same options" "$help_options" "$page_options"
[ "$(echo "$help_options" | wc -w)" -ge 10 ]; check "options found" "0" "$?"

# The environment variables the engine reads are named in both.
help_env="$(grep -oE 'ZUBRUN_[A-Z_]+' "$work/help.txt" | sort -u | tr '\n' ' ')"
page_env="$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$page" | grep -oE 'ZUBRUN_[A-Z_]+' | sort -u | tr '\n' ' ')"
check "the same environment" "$help_env" "$page_env"
check "environment found" "ZUBRUN_HEADLESS ZUBRUN_NO_CACHE ZUBRUN_SOUNDFONT " "$help_env"

# The version in the page's header is the engine's.
version="$("$engine" --version)"
check "page version" "$version" "$(sed -n 's/^\.TH [^"]*"\([^"]*\)".*/\1/p' "$page")"

finish
