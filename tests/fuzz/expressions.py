#!/usr/bin/env python3
"""Fuzzes the evaluator through whole programs: random expression text, one
per program line, run headless by the real engine. Every line is trapped by
ON ERROR, which jumps to the next line, so one run tries many expressions.
A run that ends by a signal, exits non-zero or hangs is a failure: its
program is kept for replay.

    tests/fuzz/expressions.py ENGINE [SECONDS [JOBS]]
"""
import os
import random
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


def expression(rng, depth=0):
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


def run_one(engine, seed, workdir):
    rng = random.Random(seed)
    source = program(rng, 40)
    path = os.path.join(workdir, f"fuzz-{seed}.bas")
    with open(path, "w", encoding="latin-1") as f:
        f.write(source)
    # Each run gets a folder of its own: an expression must never run a
    # command, and a file appearing there would show that one did.
    rundir = tempfile.mkdtemp(dir=workdir)
    try:
        proc = subprocess.run([engine, "--headless", path], cwd=rundir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=20)
        failed = proc.returncode != 0 and not proc.stderr.startswith(path.encode())
        reason = f"exit {proc.returncode}"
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
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    engine = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 2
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
            batch = [pool.submit(run_one, engine, seed + i, workdir) for i in range(jobs * 4)]
            seed += jobs * 4
            for future in batch:
                result = future.result()
                runs += 1
                if result:
                    failures.append(result)
    for seed, reason, path in failures:
        print(f"FAIL seed {seed}: {reason}: {path}")
    print(f"{runs} programs of 40 expressions, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
