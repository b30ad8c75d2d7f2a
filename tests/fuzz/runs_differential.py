#!/usr/bin/env python3
"""Compares two engines on runs of assignments to real and integer
variables: several on a line after colons, and line after line, each line
run three times in a loop so that later passes go through the records the
first made, with an occasional error (division by zero, a subscript out of
range) trapped and reported with its line, and TRACE now and then. Any
difference in output or exit status is a failure; its program is kept for
replay.

    tests/fuzz/runs_differential.py OLD_ENGINE NEW_ENGINE [PROGRAMS [SEED]]
"""
import sys

from differential import compare

old, new = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
seed0 = int(sys.argv[4]) if len(sys.argv) > 4 else 1
TARGETS = ["zr", "zi", "t", "u", "k%", "m%", "w"]
OPERANDS = TARGETS + ["A%", "R%", "0.5", "2", "3", "-1.25", "1E3", "V(R%)", "SQR(ABS(zr))"]
OPS = ["+", "-", "*", "/", "*", "+", "-", " DIV ", " MOD ", ">", "<="]


def operand(r, op):
    # Errors now and then, not in every loop: a divisor that may be 0, an
    # element past the end.
    if r.random() < 0.03:
        return r.choice(["V(R%+1)", "(R%-2)"])
    if op == "/":
        return r.choice(["2", "3", "0.75", "A%"])
    if op in (" DIV ", " MOD "):
        return r.choice(["2", "3", "A%"])
    return r.choice(OPERANDS)


def expr(r):
    s = operand(r, "")
    for _ in range(r.randint(0, 4)):
        op = r.choice(OPS)
        s += op + operand(r, op)
    return s


def statement(r):
    return "%s=%s" % (r.choice(TARGETS), expr(r) if r.random() < 0.7 else r.choice(TARGETS))


def make_program(r):
    lines = ["10 ON ERROR PRINT \"E\";ERR;\" \";ERL:GOTO (ERL+10)",
             "20 DIM V(3):V(1)=1.5:V(2)=-2:V(3)=0.25:A%=3:zr=0.5:zi=-0.25:t=1:u=2:k%=1:m%=2:w=0"]
    ln = 30
    for _ in range(12):
        trace = r.random() < 0.1
        lines.append("%d FOR R%%=1 TO 3%s" % (ln, ":TRACE ON" if trace else ""))
        ln += 10
        for _ in range(r.randint(1, 3)):
            lines.append("%d %s" % (ln, ":".join(statement(r) for _ in range(r.randint(1, 3)))))
            ln += 10
        lines.append("%d NEXT%s:PRINT zr;\" \";zi;\" \";t;\" \";u;\" \";k%%;\" \";m%%;\" \";w" % (ln, ":TRACE OFF" if trace else ""))
        ln += 10
    lines.append("%d END" % ln)
    return "\n".join(lines) + "\n"


sys.exit(1 if compare(old, new, count, seed0, make_program) else 0)
