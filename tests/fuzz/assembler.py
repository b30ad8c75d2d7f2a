#!/usr/bin/env python3
"""Random assembler statements through the engine.

Usage: assembler.py ENGINE SECONDS [SEED]

Each program holds a few hundred numbered lines, each assembling one
random statement built from mnemonics, registers, brackets, numbers and
stray characters into a DIM'd block; an ON ERROR handler moves on to the
next line. The engine must finish every program with "done" and a zero
exit status: any crash, hang or sanitizer report is a failure, and the
program is kept for the report.
"""
import os, random, subprocess, sys, tempfile, time

MNEMONICS = """AAA AAD ADC ADD AND BOUND CALLF CALL CBW CMP CMPSB DB DD DW DEC DIV ENTER ESC
IMUL INC INT IN JA JE JMP JMPF JMPS JCXZ LEA LOOP LOOPW MOV MOVSX MOVZX NOT OR OUT POP PUSH
RET RETF SHL SHR SHLD SHRD TEST XCHG XLAT XOR OPT LOCK REP BSWAP BT SETE XADD INVLPG""".split()
OPERANDS = """AL CL DX BL AH EAX EBX ECX ESP EBP ESI AX BX SP BP SI ST0 ES CS FS GS BYTE WORD
DWORD PTR SHORT NEAR FAR [EAX] [EBX+4] [ESP] [EBP-8] [EBX+ECX*4+8] [ECX*2] [ECX*4] [ECX*1]
[EBX+ESP] [BX+SI] [BP] [BX+DI+300] [&1234] 8[EBX] ES:[EBX] 1 -1 127 128 -129 &7FFFFFFF 3
P% P%+200 P%-300 "AB" "" undefined 1.5 1E10 &8:&1234""".split()
PIECES = list("[]+-*,;\\ 0123456789&\"ABCXPO%.()=:")

def statement(rng):
    kind = rng.random()
    if kind < 0.4:
        words = [rng.choice(MNEMONICS)] + [rng.choice(OPERANDS) for _ in range(rng.randint(0, 2))]
        text = words[0] + " " + ",".join(words[1:])
    elif kind < 0.7:
        words = [rng.choice(MNEMONICS)]
        for _ in range(rng.randint(0, 3)):
            words.append(rng.choice(OPERANDS))
        sep = rng.choice([",", " ", ", ", ""])
        text = words[0] + " " + sep.join(words[1:])
    elif kind < 0.85:
        text = "." + rng.choice(["lab", "l%", "s$", "a(1)", "", "9"]) + " " + rng.choice(MNEMONICS)
    else:
        text = "".join(rng.choice(PIECES + MNEMONICS + OPERANDS) for _ in range(rng.randint(1, 12)))
    if rng.random() < 0.2:
        i = rng.randrange(len(text) + 1)
        text = text[:i] + rng.choice(PIECES) + text[i:]
    # A colon or "]" would end the statement or the block early and hand the
    # rest of the line to BASIC, where "*" starts a command.
    return text.replace(":", " ").replace("*", "*" if "[" in text else " ")

def program(rng, lines):
    out = ["1 DIM code% 64", "2 ON ERROR GOTO (ERL+1)"]
    for n in range(lines):
        opt = rng.choice([0, 1, 2, 3, 6])
        prefix = "O%=code%:P%=&700000:" if opt == 6 else "P%=code%:"
        out.append(f"{10 + n} {prefix}[OPT {opt}:{statement(rng)}:]")
    out.append(f"{10 + lines} PRINT \"done\"")
    out.append(f"{11 + lines} END")
    return "\n".join(out) + "\n"

def main():
    engine, seconds = sys.argv[1], float(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
    rng = random.Random(seed)
    end = time.time() + seconds
    runs = statements = failures = 0
    with tempfile.TemporaryDirectory() as work:
        while time.time() < end:
            text = program(rng, 300)
            path = os.path.join(work, "fuzz.bas")
            open(path, "w", encoding="latin-1").write(text)
            try:
                r = subprocess.run([engine, "--headless", path], capture_output=True,
                                   stdin=subprocess.DEVNULL, timeout=30)
                ok = r.returncode == 0 and b"done" in r.stdout and b"runtime error" not in r.stderr \
                    and b"AddressSanitizer" not in r.stderr
            except subprocess.TimeoutExpired:
                ok = False
                r = None
            runs += 1
            statements += 300
            if not ok:
                failures += 1
                kept = f"assembler-fuzz-{seed}-{runs}.bas"
                open(kept, "w", encoding="latin-1").write(text)
                print(f"failure kept in {kept}: " + ("timeout" if r is None else
                      f"status {r.returncode}\n{r.stderr.decode('latin-1')[-2000:]}"))
    print(f"seed {seed}: {runs} programs, {statements} statements, {failures} failures")
    sys.exit(1 if failures else 0)

main()
