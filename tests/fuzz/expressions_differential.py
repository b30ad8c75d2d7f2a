#!/usr/bin/env python3
"""Compares two engines on random numeric expressions (every operator,
brackets, functions, negated operands, now and then a string), each printed
twice in a loop so that the second pass reads what the first remembered;
errors are trapped and reported with their line. Any difference in output or
exit status is a failure; its program is kept for replay.

    tests/fuzz/expressions_differential.py OLD_ENGINE NEW_ENGINE [PROGRAMS [SEED]]
"""
import sys

from differential import compare

old, new = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
seed0 = int(sys.argv[4]) if len(sys.argv) > 4 else 1
VARS = ["A%", "B%", "C%", "x%", "X", "Y", "Z", "ZR", "r", "S$"]
CONST = ["0", "1", "2", "3", "31", "4", "0.5", "1.5", "-1", "2147483647", "1E38", "1E-30", "&FF", "PI", "TRUE", "100000", "7"]
OPS = ["+", "-", "*", "/", " MOD ", " DIV ", "^", " AND ", " OR ", " EOR ", "<", "=", ">", "<=", ">=", "<>", "<<", ">>"]
HOT = ["+", "-", "*", "+", "-", "*", "/"]
def operand(r, d):
    k = r.random()
    if k < 0.45: return r.choice(VARS[:-1]) if r.random() < 0.97 else "S$"
    if k < 0.75: return r.choice(CONST)
    if k < 0.82: return "-" + r.choice(VARS[:-1])
    if k < 0.88 and d < 3: return "(" + expr(r, d + 1) + ")"
    if k < 0.94: return r.choice(["SQR(", "ABS(", "INT(", "SGN("]) + r.choice(VARS[:-1]) + ")"
    if k < 0.97 and d < 3: return r.choice(["SQR", "ABS", "INT", "-"]) + "(" + expr(r, d + 1) + ")"
    return r.choice(VARS[:-1])
def expr(r, d=0):
    n = r.randint(1, 7)
    s = operand(r, d)
    for i in range(n - 1):
        op = r.choice(HOT) if r.random() < 0.7 else r.choice(OPS)
        s += (" " if r.random() < 0.1 else "") + op + (" " if r.random() < 0.1 else "") + operand(r, d)
    return s
def make_program(r):
    lines = ["10 ON ERROR PRINT \"E\";ERR;\" \";ERL:GOTO (ERL+10)"]
    vals = [r.choice(["0", "1", "-1", "7", "1000", "2147483647", "46341", str(r.randint(-999, 999))]) for _ in range(4)]
    rv = [r.choice(["0", "0.5", "-1.25", "3", "1E10", "-2.5E-3", "1.5", str(r.randint(-99, 99))]) for _ in range(5)]
    lines.append("20 A%%=%s:B%%=%s:C%%=%s:x%%=%s:X=%s:Y=%s:Z=%s:ZR=%s:r=%s:S$=\"ab\"" % tuple(vals + rv))
    ln = 30
    for j in range(40):
        lines.append("%d FOR R%%=1 TO 2:PRINT %s;\" \";:NEXT:PRINT" % (ln, expr(r)))
        ln += 10
    lines.append("%d END" % ln)
    return "\n".join(lines) + "\n"


sys.exit(1 if compare(old, new, count, seed0, make_program) else 0)
