#!/usr/bin/env bash
# Every instruction form the assembler knows, assembled by the engine with
# its listing on, disassembled again by objdump and compared with the
# instruction as written: spelling is normalised on both sides (numbers to
# decimal, PTR dropped, synonyms such as JZ for JE, objdump's size words
# where the source gives none). Skipped when objdump is not installed.
set -euo pipefail
engine="$1"
if ! command -v objdump >/dev/null || ! command -v python3 >/dev/null; then
    echo "objdump or python3 not installed: skipped"
    exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Jump targets are written from P%, the address of their own statement.
cat >"$work/forms.txt" <<'FORMS'
AAA
AAD
AAM
AAS
ADC EAX,EBX
ADD AL,5
ADD AX,1000
ADD EAX,1
ADD EBX,1
ADD EBX,-128
ADD EBX,128
ADD BL,CL
ADD BX,CX
ADD EAX,[EBX]
ADD [EBX],EAX
ADD AL,[EBX+4]
ADD [EBX],CL
ADD BL,7
ADD BYTE PTR [EBX],1
ADD DWORD [EBX],1
ADD WORD [EBX],1000
ADD DWORD [EBX],1000
AND ECX,EDX
AND EAX,255
OR EAX,ECX
OR DL,1
SBB ESI,EDI
SUB ESP,16
XOR EAX,EAX
CMP EAX,[ESI+ECX*2+100]
CMP BYTE [EDI],0
TEST EAX,EBX
TEST [EBX],EAX
TEST AL,1
TEST EAX,256
TEST ECX,256
TEST BL,2
TEST DWORD [EBX],3
TEST BYTE [EBX],3
MOV EAX,EBX
MOV AX,BX
MOV AL,BL
MOV EAX,[EBX]
MOV EAX,[EBP]
MOV EAX,[ESP]
MOV EAX,[EBX+300]
MOV EAX,[EBX+ECX*4+8]
MOV EAX,[EBP+ESI*8-200]
MOV EAX,[ECX+ECX]
MOV EAX,[ECX*4]
MOV EAX,[ESP+EBX*2+4]
MOV EAX,[EBX+EDI]
MOV EAX,[&1234]
MOV EBX,[&1234]
MOV AL,[&1234]
MOV [&1234],AX
MOV [&1234],EAX
MOV [EBX],AL
MOV [EBX+8],EDX
MOV EBX,5
MOV CL,200
MOV SI,1000
MOV WORD [EBX],5
MOV BYTE [EBX],5
MOV DWORD [EBX],5
MOV EAX,ES
MOV [EBX],DS
MOV ES,AX
MOV DS,[EBX]
MOV ES:[EBX],EAX
MOV AL,[BX+SI]
MOV AX,[BX+SI+4]
MOV EAX,[BP]
MOV EAX,[BX+DI+1000]
MOV CL,[SI]
MOV AL,[BX + SI]
MOV DX,[BP+DI + 4]
MOV EDX,FS:[EAX]
INC EBX
INC BX
INC BL
INC DWORD [EBX]
DEC ECX
DEC BYTE [EBX]
NEG EAX
NOT BYTE [ECX]
MUL EBX
DIV CL
IDIV DWORD [EBX]
IMUL ECX
IMUL EAX,EBX
IMUL EAX,[EBX]
IMUL EAX,EBX,5
IMUL EAX,EBX,1000
IMUL EAX,5
IMUL EAX,[EBX+4],100
IMUL AX,BX,5
IMUL CX,1000
MOVZX AX,BYTE [ESI]
MOV EAX,[EBX+4*ECX]
MOV ECX,[ESI+EDI*1+&7FFFFFFF]
LEA EAX,[EAX+EAX*8]
PUSH WORD [EBX]
SHL WORD [EBX],1
SETNE BYTE [EBX+1]
SHL EAX,1
SHL EAX,4
SHL EAX,CL
SAL EBX,2
SHR BL,1
SAR EDX,CL
ROL AX,3
ROR BYTE [EBX],1
RCL DWORD [EBX],CL
RCR ECX,7
PUSH EBX
PUSH BX
PUSH [EBX]
PUSH 5
PUSH 1000
PUSH ES
PUSH CS
PUSH SS
PUSH DS
PUSH FS
PUSH GS
POP EBX
POP [EBX]
POP ES
POP SS
POP DS
POP FS
POP GS
XCHG EBX,EAX
XCHG EAX,ECX
XCHG AX,BX
XCHG ECX,EDX
XCHG [EBX],EAX
XCHG [EBX],AL
JMP P%+16
JMP SHORT P%+16
JMPS P%+16
JMP NEAR P%+16
JMP EAX
JMP [EBX]
JMP FAR &8:&12345678
JMPF &8:&1234
JMP FAR [EBX]
JMPF [EBX]
CALL P%+16
CALL NEAR P%+16
CALL EAX
CALL [EBX+4]
CALL FAR &8:&12345678
CALLF &10:&1000
CALL FAR [EBX]
CALLF [EBX]
JO P%+16
JNO P%+16
JB P%+16
JC P%+16
JNAE P%+16
JAE P%+16
JNB P%+16
JNC P%+16
JE P%+16
JZ P%+16
JNE P%+16
JNZ P%+16
JBE P%+16
JNA P%+16
JA P%+16
JNBE P%+16
JS P%+16
JNS P%+16
JP P%+16
JPE P%+16
JNP P%+16
JPO P%+16
JL P%+16
JNGE P%+16
JGE P%+16
JNL P%+16
JLE P%+16
JNG P%+16
JG P%+16
JNLE P%+16
JE NEAR P%+16
JNZ NEAR P%+16
JG NEAR P%+16
JCXZ P%+16
JECXZ P%+16
LOOP P%+16
LOOPE P%+16
LOOPZ P%+16
LOOPNE P%+16
LOOPNZ P%+16
LOOPD P%+16
LOOPED P%+16
LOOPZD P%+16
LOOPNED P%+16
LOOPNZD P%+16
LOOPW P%+16
LOOPEW P%+16
LOOPZW P%+16
LOOPNEW P%+16
LOOPNZW P%+16
LEA EAX,[EBX+8]
LEA ESI,[&1234]
LDS EAX,[EBX]
LES EBX,[ECX]
LFS EAX,[EBX]
LGS EAX,[EBX]
LSS EAX,[EBX]
BOUND EAX,[EBX]
MOVSX EAX,BL
MOVSX EAX,BYTE [EBX]
MOVSX EAX,BX
MOVSX AX,BL
MOVZX EAX,BL
MOVZX EAX,BYTE [EBX]
MOVZX EAX,BX
BSF EAX,EBX
BSR EAX,[EBX]
BT EAX,EBX
BT [EBX],EAX
BT EAX,5
BTC DWORD [EBX],5
BTR EAX,EBX
BTS [EBX],ECX
SHLD EAX,EBX,4
SHLD EAX,EBX,CL
SHLD [EBX],EAX,2
SHRD EAX,EBX,4
SHRD [EBX],EAX,CL
XADD EAX,EBX
XADD [EBX],AL
CMPXCHG [EBX],ECX
CMPXCHG BL,CL
SETAE AL
SETA BL
SETBE CL
SETB [EBX]
SETC AL
SETE AL
SETGE AL
SETG AL
SETLE AL
SETL AL
SETNAE AL
SETNA AL
SETNBE AL
SETNB AL
SETNC AL
SETNE AL
SETNGE AL
SETNG AL
SETNLE AL
SETNL AL
SETNO AL
SETNP AL
SETNS AL
SETNZ AL
SETO AL
SETPE AL
SETPO AL
SETP AL
SETS AL
SETZ AL
BSWAP ECX
INVLPG [EBX]
IN AL,DX
IN AX,DX
IN EAX,DX
IN AL,&60
IN EAX,&60
OUT DX,AL
OUT DX,AX
OUT DX,EAX
OUT &80,AL
OUT &80,EAX
ENTER 16,0
ENTER 1000,2
INT 3
INT &21
RET
RET 8
RETN
RETN 4
RETF
RETF 4
XLAT [0]
CBW
CWDE
CWD
CDQ
CLC
CLD
CLI
CMC
CMPSB
CMPSW
CMPSD
DAA
DAS
HLT
INSB
INSW
INSD
INTO
IRET
IRETD
LAHF
LEAVE
LODSB
LODSW
LODSD
MOVSB
MOVSW
MOVSD
NOP
OUTSB
OUTSW
OUTSD
POPA
POPAD
POPF
POPFD
PUSHA
PUSHAD
PUSHF
PUSHFD
SAHF
SCASB
SCASW
SCASD
STC
STD
STI
STOSB
STOSW
STOSD
WAIT
INVD
WBINVD
CPUID
RDTSC
REP MOVSB
REPE CMPSB
REPNE SCASB
LOCK ADD [EBX],EAX
FORMS

{
    echo 'DIM code% 4000'
    echo 'P%=code%'
    echo '[OPT 1'
    cat "$work/forms.txt"
    echo ']'
} >"$work/forms.bas"
"$engine" --headless "$work/forms.bas" >"$work/listing.txt"

python3 - "$work" <<'PY'
import re, subprocess, sys
work = sys.argv[1]
forms = [l.strip() for l in open(f"{work}/forms.txt") if l.strip()]
listing = open(f"{work}/listing.txt", encoding="latin-1").read().replace("\r", "").split("\n")

# The listing: address, bytes (continued on lines indented by nine), text
# from column 40.
statements = []
for line in listing:
    if re.match(r"^[0-9A-F]{8} ", line):
        statements.append([int(line[:8], 16), line[9:39].split(), line[39:].strip()])
    elif line.startswith(" " * 9) and statements:
        statements[-1][1] += line[9:39].split()
statements = [s for s in statements if s[2] != "OPT 1"]
if len(statements) != len(forms):
    sys.exit(f"listing has {len(statements)} statements for {len(forms)} forms:\n" + "\n".join(listing[-8:]))
start = statements[0][0]
code = bytes(int(b, 16) for s in statements for b in s[1])
open(f"{work}/code.bin", "wb").write(code)
dump = subprocess.run(["objdump", "-D", "-b", "binary", "-mi386", "-M", "intel", "-w",
                       f"--adjust-vma={start:#x}", f"{work}/code.bin"],
                      capture_output=True, text=True, check=True).stdout
disassembled = {}
for line in dump.split("\n"):
    m = re.match(r"^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$", line)
    if m:
        disassembled[int(m.group(1), 16)] = (len(m.group(2).split()), m.group(3))

SYNONYMS = {
    "jz": "je", "jnz": "jne", "jc": "jb", "jnae": "jb", "jnb": "jae", "jnc": "jae", "jna": "jbe",
    "jnbe": "ja", "jpe": "jp", "jpo": "jnp", "jnge": "jl", "jnl": "jge", "jng": "jle", "jnle": "jg",
    "sal": "shl", "jmps": "jmp", "retn": "ret", "iretd": "iret", "wait": "fwait",
    "loopz": "loope", "loopnz": "loopne", "loopd": "loop", "looped": "loope", "loopzd": "loope",
    "loopned": "loopne", "loopnzd": "loopne", "loopw": "addr16 loop", "loopew": "addr16 loope",
    "loopzw": "addr16 loope", "loopnew": "addr16 loopne", "loopnzw": "addr16 loopne",
    "pusha": "pushaw", "popa": "popaw", "pushad": "pusha", "popad": "popa",
    "pushf": "pushfw", "popf": "popfw", "pushfd": "pushf", "popfd": "popf",
}
for cc in ["z", "nz", "c", "nae", "nb", "nc", "na", "nbe", "pe", "po", "nge", "nl", "ng", "nle"]:
    SYNONYMS["set" + cc] = "set" + SYNONYMS["j" + cc][1:]
STRINGS = {"movs", "cmps", "stos", "lods", "scas", "ins", "outs"}
SIZES = r"(byte|word|dword|fword|qword)"

def numbers(text, signed_immediates, here):
    text = re.sub(r"0x([0-9a-f]+)", lambda m: str(int(m.group(1), 16)), text)
    text = re.sub(r"&([0-9a-f]+)", lambda m: str(int(m.group(1), 16)), text)
    text = re.sub(r"p%\+(\d+)", lambda m: str(here + int(m.group(1))), text)
    if signed_immediates:
        text = re.sub(r"(^|,)-(\d+)$", lambda m: m.group(1) + str((-int(m.group(2))) & 0xFFFFFFFF), text)
    text = re.sub(r"\*1\]", "]", text)
    text = re.sub(r"\*1\+", "+", text)
    text = re.sub(r"\+0\]", "]", text)
    return text

def source_form(text, here):
    text = text.lower()
    m = re.match(r"^(\S+)\s*(.*)$", text)
    mnemonic, operands = m.group(1), m.group(2).replace(" ", "")
    prefix = ""
    if mnemonic in ("rep", "repe", "repne", "lock"):
        prefix = {"rep": "rep ", "repe": "repz ", "repne": "repnz ", "lock": "lock "}[mnemonic]
        m = re.match(r"^(\S+)\s*(.*)$", m.group(2))
        mnemonic, operands = m.group(1), m.group(2).replace(" ", "")
    operands = operands.replace("ptr", "")
    operands = re.sub(r"^(short|near)", "", operands)
    if mnemonic in ("callf", "jmpf"):
        mnemonic = mnemonic[:-1]
        operands = "far" + operands
    if operands.startswith("far"):
        operands = operands[3:]
        if operands.startswith("["):
            operands = "fword" + operands
    if mnemonic == "imul" and re.match(r"^[a-z]+,-?\d+$", operands):
        reg = operands.split(",")[0]
        operands = reg + "," + operands
    if mnemonic == "xlat":
        operands = ""
    mnemonic = SYNONYMS.get(mnemonic, mnemonic)
    if mnemonic == "int" and operands == "3":
        mnemonic, operands = "int3", ""
    if mnemonic in ("aad", "aam"):
        operands = "10"
    operands = re.sub(r"\[([a-z]{2}):", r"\1:[", operands)
    operands = re.sub(r"\+(\d)\*(e[a-z]{2})", r"+\2*\1", operands)
    return prefix + mnemonic, numbers(operands, True, here)

def objdump_form(text, source_operands):
    text = text.lower().strip()
    m = re.match(r"^((?:rep |repz |repnz |lock |addr16 )?)(\S+)\s*(.*)$", text)
    prefix, mnemonic, operands = m.group(1), m.group(2), m.group(3).replace(" ", "")
    operands = operands.replace("ptr", "")
    if mnemonic in STRINGS:
        size = re.search(SIZES, operands).group(1)
        mnemonic += size[0]
        operands = ""
    if mnemonic == "xlat":
        operands = ""
    if not re.search(SIZES, source_operands):
        operands = re.sub(r"(^|,)" + SIZES, r"\1", operands)
    operands = re.sub(r"ds:(0x[0-9a-f]+)", r"[\1]", operands)
    return prefix + mnemonic, numbers(operands, False, 0)

failures = 0
for (address, data, text), written in zip(statements, forms):
    want = source_form(written, address)
    got = disassembled.get(address)
    if got is None:
        print(f"{written}: no instruction at {address:#x} ({' '.join(data)})")
        failures += 1
        continue
    length, disassembly = got
    have = objdump_form(disassembly, want[1])
    if want[0] == "xchg":
        # The exchange is the same in either order.
        want = (want[0], ",".join(sorted(want[1].split(","))))
        have = (have[0], ",".join(sorted(have[1].split(","))))
    if have != want or length != len(data):
        print(f"{written}: {' '.join(data)} disassembles as {disassembly!r} ({length} bytes)")
        failures += 1
print(f"{len(forms) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
PY
