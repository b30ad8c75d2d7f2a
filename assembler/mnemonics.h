#pragma once
// The assembler's mnemonics, in the order names are matched: a name is taken
// only when a separator follows it, so a name that begins another (JA and
// JAE, CMP and CMPSB) stands after the longer one.

#include <cstdint>

namespace zub {

// ORDER: matching order; the enum value is the mnemonic number.
#define ZUB_MNEMONICS(X)                                                                  \
    X(AAA) X(AAD) X(AAM) X(AAS) X(ADC) X(ADD) X(AND) X(BOUND) X(CALLF) X(CALL) X(CBW)     \
    X(CLC) X(CLD) X(CLI) X(CMC) X(CMPSB) X(CMPSW) X(CMP) X(CWD) X(DAA) X(DAS) X(DB)       \
    X(DD) X(DW) X(DEC) X(DIV) X(ENTER) X(ESC) X(HLT) X(IDIV) X(IMUL) X(INC) X(INSB)       \
    X(INSW) X(INTO) X(INT) X(IN) X(IRET) X(JAE) X(JA) X(JBE) X(JB) X(JCXZ) X(JC) X(JE)    \
    X(JGE) X(JG) X(JLE) X(JL) X(JMPF) X(JMPS) X(JMP) X(JNAE) X(JNA) X(JNBE) X(JNB) X(JNC) \
    X(JNE) X(JNGE) X(JNG) X(JNLE) X(JNL) X(JNO) X(JNP) X(JNS) X(JNZ) X(JO) X(JPE) X(JPO)  \
    X(JP) X(JS) X(JZ) X(LAHF) X(LDS) X(LEAVE) X(LEA) X(LES) X(LODSB) X(LODSW) X(LOOPE)    \
    X(LOOPNE) X(LOOPNZ) X(LOOPZ) X(LOOP) X(MOVSB) X(MOVSW) X(MOV) X(MUL) X(NEG) X(NOP)    \
    X(NOT) X(OR) X(OUTSB) X(OUTSW) X(OUT) X(POPA) X(POPF) X(POP) X(PUSHA) X(PUSHF)        \
    X(PUSH) X(RCL) X(RCR) X(RETF) X(RET) X(ROL) X(ROR) X(SAHF) X(SAL) X(SAR) X(SBB)       \
    X(SCASB) X(SCASW) X(SHL) X(SHR) X(STC) X(STD) X(STI) X(STOSB) X(STOSW) X(SUB) X(TEST) \
    X(WAIT) X(XCHG) X(XLAT) X(XOR) X(OPT) X(LOCK) X(REPE) X(REPNE) X(REPZ) X(REPNZ)       \
    X(REP) X(BSWAP) X(BSF) X(BSR) X(BT) X(BTC) X(BTR) X(BTS) X(CDQ) X(CMPSD) X(CWDE)      \
    X(INSD) X(IRETD) X(JECXZ) X(LFS) X(LGS) X(LSS) X(LODSD) X(MOVSD) X(MOVSX) X(MOVZX)   \
    X(OUTSD) X(POPAD) X(POPFD) X(PUSHAD) X(PUSHFD) X(SCASD) X(SETAE) X(SETA) X(SETBE)     \
    X(SETB) X(SETC) X(SETE) X(SETGE) X(SETG) X(SETLE) X(SETL) X(SETNAE) X(SETNA)          \
    X(SETNBE) X(SETNB) X(SETNC) X(SETNE) X(SETNGE) X(SETNG) X(SETNLE) X(SETNL) X(SETNO)   \
    X(SETNP) X(SETNS) X(SETNZ) X(SETO) X(SETPE) X(SETPO) X(SETP) X(SETS) X(SETZ) X(SHLD)  \
    X(SHRD) X(STOSD) X(XADD) X(CMPXCHG) X(INVD) X(WBINVD) X(INVLPG) X(RETN) X(LOOPED)     \
    X(LOOPNED) X(LOOPNZD) X(LOOPZD) X(LOOPD) X(LOOPEW) X(LOOPNEW) X(LOOPNZW) X(LOOPZW)    \
    X(LOOPW) X(CPUID) X(RDTSC)

enum class Mnemonic : uint8_t {
#define ZUB_ENUM(name) name,
    ZUB_MNEMONICS(ZUB_ENUM)
#undef ZUB_ENUM
        Count
};

// The spelling of [m] in capitals.
char const* mnemonic_name(Mnemonic m);

}
