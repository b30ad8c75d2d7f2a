#!/usr/bin/env python3
"""Fuzzes the evaluator through whole programs: random expression text, one
per program line, run headless by the real engine. Every line is trapped by
ON ERROR, which jumps to the next line, so one run tries many expressions.
A run that ends by a signal, exits non-zero or hangs is a failure: its
program is kept for replay.

    tests/fuzz/expressions.py [--eval-oracle] ENGINE [SECONDS [JOBS]]

With --eval-oracle every expression is evaluated twice in each of three
passes: once from the program text, where the engine remembers facts about
it, and once through EVAL, whose text is never remembered. The two must
print exactly the same, or the program is kept as a failure.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

NUMBERS = ["0", "1", "-1", "7", "2147483647", "2147483648", "4294967295", "4294967296",
           "1E38", "1E39", "1E-39", "1E007", "1.5", ".5", "3.", "&FF", "&", "&FFFFFFFF",
           "%1010", "%", "1E", "9E9", "0.000001", "123456789012345678901234567890",
           "PI", "TRUE", "FALSE", "-0", "1E-38", "65536", "-2147483648"]
STRINGS = ['""', '"A"', '"ABC"', '"a""b"', '"' + "X" * 200 + '"', '"99"', '"1E5"',
           '"-3.5"', '"&FF"', '"PRINT"', '"', '"unclosed']
VARIABLES = ["A%", "B%", "X", "Y", "S$", "T$", "Q%(1)", "Q%(99)", "Q%(-1)", "R(2)",
             "N$(0)", "undefined", "Q%()", "@%", "Z%", "P%", "x1", "abc$"]
BINARY = ["+", "-", "*", "/", "^", " MOD ", " DIV ", " AND ", " OR ", " EOR ", "=", "<>",
          "<", ">", "<=", ">=", "<<", ">>", ">>>", "<<<", "==", "=<", "><", "=>"]
UNARY = ["-", "+", "NOT ", "?", "!", "$", "ABS", "SGN", "INT", "SQR", "LN", "LOG", "EXP",
         "SIN", "COS", "TAN", "ATN", "ASN", "ACS", "DEG", "RAD", "LEN", "ASC", "CHR$",
         "STR$", "STR$~", "VAL", "EVAL", "RND", "RND(", "~"]
CALLS = ["MID$({s},{n})", "MID$({s},{n},{n})", "LEFT$({s},{n})", "RIGHT$({s},{n})",
         "LEFT$({s})", "INSTR({s},{s})", "INSTR({s},{s},{n})", "STRING$({n},{s})",
         "SUM(Q%())", "DIM(Q%(),1)", "DIM(Q%())", "EVAL({s})", "RND({n})", "USR({n})",
         "POS", "VPOS", "COUNT", "ERR", "ERL", "TOP", "PAGE", "LOMEM", "HIMEM", "TIME",
         "REPORT$", "FNnone", "FN", "?(Q%+{n})", "!(Q%+{n})",
         "{n}?{n}", "{n}!{n}", "$(&{h})", "?&{h}", "!&{h}", "?{n}", "!{n}"]
# INKEY and INKEY$ with a random time limit would only wait, so they are
# left out of the expressions and of the random bytes.
WAITING_TOKENS = {0xA6, 0xBF}
# Statements need no separator, so whatever follows a finished statement runs
# as the next one: a "*" there would run the rest of the line through the
# shell. So the noise has no ":" and no ")", and an assigned expression is
# bracketed, which makes text left over an error instead.
NOISE = ["(", ",", ";", "'", '"', "#", "[", "]", "\\", "{", "}", "|", "`", "_",
         "ELSE", "THEN", "TO", "STEP", "OF"]


# What the oracle leaves out: values that differ between two evaluations
# one line apart (the error state, the output position, time, random
# numbers, machine code, memory read by indirection at computed addresses,
# which may hold the evaluations' own workings) and text that EVAL reads
# differently from a statement (noise after an expression, stray bytes).
NOT_REPEATABLE = ("ERR", "ERL", "REPORT$", "COUNT", "POS", "VPOS", "TIME", "RND", "USR",
                  "?", "!")
INDIRECT_STRING = re.compile(r"(^|[^A-Za-z0-9_`@])\$|\$[(&0-9]")


def balanced(text):
    """True when the brackets outside string literals pair up: EVAL ignores
    what follows its expression, a statement does not."""
    depth, quoted = 0, False
    for c in text:
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "(":
            depth += 1
        elif not quoted and c == ")":
            depth -= 1
            if depth < 0:
                return False
    return depth == 0 and not quoted


def rand_hex(rng):
    return "".join(rng.choice("0123456789ABCDEF") for _ in range(rng.randint(1, 8)))


def atom(rng, depth):
    kind = rng.random()
    if kind < 0.25:
        return rng.choice(NUMBERS)
    if kind < 0.4:
        return rng.choice(STRINGS)
    if kind < 0.6:
        return rng.choice(VARIABLES)
    if kind < 0.85 and depth < 6:
        return rng.choice(CALLS).format(
            s=expression(rng, depth + 1) if rng.random() < 0.5 else rng.choice(STRINGS),
            n=expression(rng, depth + 1) if rng.random() < 0.5 else rng.choice(NUMBERS),
            h=rand_hex(rng))
    return rng.choice(NUMBERS)


def expression(rng, depth=0, clean=False):
    if clean:
        # Rejection keeps the generator's distribution otherwise unchanged.
        while True:
            text = expression(rng, depth)
            if (len(text) < 120 and all(32 <= ord(c) < 127 for c in text)
                    and not any(word in text for word in NOT_REPEATABLE)
                    and not INDIRECT_STRING.search(text)
                    and not any(n in text for n in NOISE if n not in ('(', ',', '"'))
                    and balanced(text)):
                return text
    roll = rng.random()
    if depth > 8 or roll < 0.3:
        text = atom(rng, depth)
    elif roll < 0.55:
        text = expression(rng, depth + 1) + rng.choice(BINARY) + expression(rng, depth + 1)
    elif roll < 0.7:
        text = rng.choice(UNARY) + expression(rng, depth + 1)
    elif roll < 0.85:
        text = "(" + expression(rng, depth + 1) + ")"
    else:
        text = atom(rng, depth)
    if rng.random() < 0.03:
        text += rng.choice(NOISE)
    if rng.random() < 0.01:
        pos = rng.randint(0, len(text))
        byte = rng.choice([rng.randint(1, 9), rng.randint(14, 31), rng.randint(128, 255)])
        if byte not in WAITING_TOKENS:
            text = text[:pos] + chr(byte) + text[pos:]
    return text


def program(rng, lines):
    out = ["1 DIM Q% 64, Q%(9), R(3), N$(2)", "2 A%=3:X=2.5:S$=\"HELLO\"",
           # A missing or broken line moves on to the next one too.
           f"3 ON ERROR L%=L%+10:IF L%<{10 + 10 * lines} THEN GOTO (L%) ELSE END"]
    for i in range(lines):
        number = 10 + 10 * i
        form = rng.random()
        expr = expression(rng)
        if form < 0.7:
            body = "PRINT " + expr
        elif form < 0.85:
            body = "Y=(" + expr + ")"
        else:
            body = "T$=(" + expr + ")"
        out.append(f"{number} L%={number}:{body}")
    out.append(f"{10 + 10 * lines} END")
    return "\n".join(line.replace("\n", " ") for line in out) + "\n"


# Expressions of the shapes the engine keeps as lists of operations:
# numeric variables, constants and array elements with any subscripts,
# arithmetic, logical operators and relations, unary minus, brackets and
# the numeric functions of one argument.
FORMULA_OPERANDS = ["A%", "B%", "X", "Y", "Z", "Q%(1)", "Q%(A%)", "Q%(B%)", "R(2)", "R(A%-1)",
                    "M(1,2)", "M(A%,A%-1)", "M(B%,1)", "M(X,1)", "0", "1", "-1", "7", "2147483647",
                    "2.5", "1E10", "-0.5", "1E-30", "1E38", "PI", "TRUE", "-2147483648"]
FORMULA_BINARY = ["+", "-", "*", "/", " MOD ", " DIV ", " AND ", " OR ", " EOR ", "=", "<>",
                  "<", ">", "<=", ">="]
FORMULA_UNARY = ["-", "+", "ABS", "SGN", "INT", "SQR", "LN", "LOG", "EXP", "SIN", "COS", "TAN",
                 "ATN", "ASN", "ACS", "DEG", "RAD"]


def formula_expression(rng, depth=0):
    r = rng.random()
    if depth > 3 or r < 0.35:
        return rng.choice(FORMULA_OPERANDS)
    if r < 0.5:
        return rng.choice(FORMULA_UNARY) + "(" + formula_expression(rng, depth + 1) + ")"
    if r < 0.6:
        return "(" + formula_expression(rng, depth + 1) + ")"
    if r < 0.65:
        return "M(" + formula_expression(rng, depth + 1) + "," + rng.choice(["0", "1", "A%"]) + ")"
    return formula_expression(rng, depth + 1) + rng.choice(FORMULA_BINARY) + formula_expression(rng, depth + 1)


def oracle_program(rng, lines):
    """Each expression printed from the text and through EVAL, in three passes."""
    out = ["1 DIM Q% 64, Q%(9), R(3), N$(2), M(3,3):P%=0",
           "2 A%=3:B%=-2:X=2.5:Y=-0.75:Z=1E-3:S$=\"HELLO\":Q%(3)=11:R(2)=1.5:M(1,2)=-3.25:M(3,2)=7",
           f'3 ON ERROR PRINT "error ";ERR:L%=L%+5:IF L%<{10 + 10 * lines} THEN GOTO (L%)'
           f' ELSE GOTO {10 + 10 * lines}']
    for i in range(lines):
        number = 10 + 10 * i
        expr = expression(rng, clean=True) if rng.random() < 0.5 else formula_expression(rng)
        quoted = expr.replace('"', '""')
        # Printed, assigned to a variable, or taken as a condition: the
        # statements that read an expression through the records of its
        # shape. The mark comes first, so that an error follows it.
        form = rng.random()
        if form < 0.4:
            text, through_eval = f"PRINT ({expr})", f'PRINT EVAL("({quoted})")'
        elif form < 0.8:
            text, through_eval = f"V=({expr}):PRINT V", f'V=EVAL("({quoted})"):PRINT V'
        else:
            text = f'IF ({expr}) THEN PRINT "1" ELSE PRINT "0"'
            through_eval = f'IF EVAL("({quoted})") THEN PRINT "1" ELSE PRINT "0"'
        out.append(f'{number} L%={number}:PRINT "{{T}}";:{text}')
        out.append(f'{number + 5} L%={number + 5}:PRINT "{{E}}";:{through_eval}')
    # Each pass with other values, which a real variable holds in integer
    # form in the last.
    out.append(f"{10 + 10 * lines} P%=P%+1:IF P%=1 THEN A%=1:B%=2:X=-1.25:Y=1E5:Z=0:GOTO 10")
    out.append(f"{12 + 10 * lines} IF P%=2 THEN A%=2:B%=0:X=3:Y=.5:Z=-7:GOTO 10")
    out.append(f"{14 + 10 * lines} END")
    return "\n".join(out) + "\n"


def oracle_mismatch(output):
    """The first pair of evaluations that printed differently, or None."""
    if output.endswith(b">"):
        output = output[:-1]
    chunks = output.split(b"{T}")[1:]
    for i, chunk in enumerate(chunks):
        text, separator, rest = chunk.partition(b"{E}")
        # An error that cannot be trapped ("LINE space") ends the run there.
        if not separator and i == len(chunks) - 1:
            return None
        if not separator or text != rest:
            return text[:100] + b" | " + rest[:100]
    return None


def run_one(engine, seed, workdir, oracle=False):
    rng = random.Random(seed)
    source = oracle_program(rng, 40) if oracle else program(rng, 40)
    path = os.path.join(workdir, f"fuzz-{seed}.bas")
    with open(path, "w", encoding="latin-1") as f:
        f.write(source)
    # Each run gets a folder of its own: an expression must never run a
    # command, and a file appearing there would show that one did.
    rundir = tempfile.mkdtemp(dir=workdir)
    try:
        proc = subprocess.run([engine, "--headless", path], cwd=rundir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE if oracle else subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=20)
        failed = proc.returncode != 0 and not proc.stderr.startswith(path.encode())
        reason = f"exit {proc.returncode}"
        if not failed and oracle:
            mismatch = oracle_mismatch(proc.stdout)
            if mismatch is not None:
                failed, reason = True, "text and EVAL differ: " + repr(mismatch)
        if not failed and os.listdir(rundir):
            failed, reason = True, "files appeared: " + repr(os.listdir(rundir))
    except subprocess.TimeoutExpired:
        failed, reason = True, "timeout"
    shutil.rmtree(rundir, ignore_errors=True)
    if failed:
        return seed, reason, path
    os.unlink(path)
    return None


def main():
    args = sys.argv[1:]
    oracle = bool(args) and args[0] == "--eval-oracle"
    if oracle:
        args = args[1:]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    engine = os.path.abspath(args[0])
    seconds = float(args[1]) if len(args) > 1 else 60
    jobs = int(args[2]) if len(args) > 2 else os.cpu_count() or 2
    workdir = tempfile.mkdtemp(prefix="zub-fuzz-")
    # Run a copy, so a rebuild during the run does not pull the engine away.
    shutil.copy2(engine, os.path.join(workdir, "zubrun"))
    engine = os.path.join(workdir, "zubrun")
    deadline = time.time() + seconds
    seed = int(time.time())
    runs = 0
    failures = []
    with ThreadPoolExecutor(jobs) as pool:
        while time.time() < deadline and not failures:
            batch = [pool.submit(run_one, engine, seed + i, workdir, oracle) for i in range(jobs * 4)]
            seed += jobs * 4
            for future in batch:
                result = future.result()
                runs += 1
                if result:
                    failures.append(result)
    for seed, reason, path in failures:
        print(f"FAIL seed {seed}: {reason}: {path}")
    kind = "pairs of expressions, each pair three times" if oracle else "expressions"
    print(f"{runs} programs of 40 {kind}, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
