# The checks the test scripts share, sourced by them: each check counts a
# pass or prints what failed, and `finish` prints the counts and ends the
# script with its status.
failures=0
passes=0

check() { # name, expected, actual
    if [ "$2" = "$3" ]; then
        passes=$((passes + 1))
    else
        echo "FAIL $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}

has() { # name, text, word
    case "$2" in
        *"$3"*) passes=$((passes + 1)) ;;
        *) echo "FAIL $1: [$3] not in [$2]"; failures=$((failures + 1)) ;;
    esac
}

check_condition() { # name, condition (an awk expression of a, b and c), values...
    local name="$1" condition="$2"
    shift 2
    if awk -v a="${1:-}" -v b="${2:-}" -v c="${3:-}" "BEGIN { exit !($condition) }"; then
        passes=$((passes + 1))
    else
        echo "FAIL $name: $condition with a=${1:-} b=${2:-} c=${3:-}"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
    exit
}
