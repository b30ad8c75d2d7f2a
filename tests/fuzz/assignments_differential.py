#!/usr/bin/env python3
"""Compares two engines on random integer assignments and IF conditions:
each program line runs its statement three times in a loop, so that the
second and third passes read what the first remembered; errors are trapped
and reported with their line. Any difference in output or exit status is a
failure; its program is kept for replay.

    tests/fuzz/assignments_differential.py OLD_ENGINE NEW_ENGINE [PROGRAMS [SEED]]
"""
import sys

from differential import compare

old, new = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
seed0 = int(sys.argv[4]) if len(sys.argv) > 4 else 1
STAT = ["A%", "B%", "C%", "S%", "Z%", "@%", "I%"]
VARS = ["x%", "cnt%", "y", "big%"]
CONST = ["0", "1", "3", "31", "7", "1000003", "2147483647", "65536", "46341", "-1", "-5", "&FF", "&FFFFFFFF", "%101", "1.5", "2", "TRUE", "40000"]
OPS = ["+", "-", "*", " MOD ", " DIV ", " AND ", " OR ", " EOR ", "+", "-", "*", "+", "-", "*", " MOD ", " DIV "] * 3 + ["<", "=", ">", "<=", ">=", "<>", "< =", "<<", ">>", "/", "^"]
def operand(r):
    k = r.random()
    if k < 0.4: return r.choice(STAT)
    if k < 0.6: return r.choice(VARS)
    if k < 0.95: return r.choice(CONST)
    return "-" + r.choice(STAT)
def sp(r):
    return " " if r.random() < 0.15 else ""
def expr(r):
    n = r.randint(1, 8)
    s = ""
    lead = r.choice([0, 0, 0, 1, 1, 2])
    s += "(" * lead
    s += sp(r) + operand(r)
    open_ = lead
    for i in range(n - 1):
        if open_ and r.random() < 0.3:
            s += sp(r) + ")"; open_ -= 1
        s += sp(r) + r.choice(OPS) + sp(r)
        if r.random() < 0.05:
            s += "(" + operand(r) + r.choice(OPS) + operand(r) + ")"
        else:
            s += operand(r)
    s += ")" * open_
    return s + sp(r)
def make_program(r):
    lines = ["10 ON ERROR PRINT \"E\";ERR;\" \";ERL:GOTO (ERL+10)"]
    lines.append("20 A%%=%d:B%%=%d:C%%=%d:S%%=%d:Z%%=%d:I%%=%d:x%%=%d:cnt%%=%d:y=%s:big%%=%d" % tuple(
        [r.choice([0, 1, -1, 7, 1000, 2147483647, -2147483648, 46341, r.randint(-99999, 99999)]) for _ in range(8)] + [r.choice(["1.5", "3", "-2"]), r.choice([2147483647, 5])]))
    ln = 30
    for j in range(30):
        tgt = r.choice(["T%", "T%", "A%", "S%", "x%", "y", "cnt%"])
        if r.random() < 0.3:
            lines.append("%d FOR R%%=1 TO 3:A%%=A%%+R%%:IF %s THEN PRINT \"y\"; ELSE PRINT \"n\";" % (ln, expr(r)))
            lines.append("%d NEXT:PRINT" % (ln + 10))
            ln += 20
            continue
        lines.append("%d FOR R%%=1 TO 3:%s=%s:PRINT %s;:NEXT:PRINT" % (ln, tgt, expr(r), tgt))
        ln += 10
    lines.append("%d END" % ln)
    return "\n".join(lines) + "\n"


sys.exit(1 if compare(old, new, count, seed0, make_program) else 0)
