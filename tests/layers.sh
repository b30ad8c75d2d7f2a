#!/usr/bin/env bash
# The folders stand in floors, and no file includes a header from a floor
# above its own. Floors, from the bottom:
#   0 core     1 program   2 values   3 engine screen files system assembler   4 host
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
declare -A floor=([core]=0 [program]=1 [values]=2 [engine]=3 [screen]=3 [files]=3
                  [system]=3 [assembler]=3 [host]=4)
status=0
for folder in "${!floor[@]}"; do
    [ -d "$folder" ] || continue
    while IFS=: read -r file line text; do
        target="$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$text")"
        [ -n "${floor[$target]+x}" ] || continue
        if [ "${floor[$target]}" -gt "${floor[$folder]}" ]; then
            echo "$file:$line: includes $target/ from a floor above $folder/: $text" >&2
            status=1
        fi
    done < <(grep -Hn '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
exit $status
