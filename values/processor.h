#pragma once
// The processor-specific code of the Number arithmetic and the math
// functions, in one place. Each fragment is a small inline function with an
// x86-64 version (an assembler sequence or a machine intrinsic) and a
// portable C++ version that gives the same bits; the unit tests of the
// arithmetic and the math functions run against both.
//
// The x86-64 versions are used when compiling for x86-64, unless
// ZUB_PORTABLE is defined (the CMake option of that name), which forces the
// portable versions everywhere. On any other processor the portable
// versions are used.
//
// What stays here is only what measured faster than the compiler's code for
// the plain C++ on x86-64: the rounding, the subtraction of an aligned
// mantissa, the in-range product, the 64-by-32-bit division, the polynomial
// sequence, and the square root and the truncation of a double without the
// library's checks. The instruction sequences work on 32-bit registers,
// whose writes clear the upper halves, and form addresses only from 64-bit
// registers.

#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) && !defined(ZUB_PORTABLE)
#define ZUB_X86_64 1
#include <emmintrin.h>
#else
#define ZUB_X86_64 0
#endif

namespace zub::processor {

// The two versions have names of their own, so that objects built with one
// choice and linked with objects built with the other (the portable unit
// tests use the library of the normal build) never share a copy of a
// fragment.
#if ZUB_X86_64
inline namespace x86_64 {
#else
inline namespace portable {
#endif

constexpr uint32_t TOP_BIT = 0x80000000u;

// [mantissa] rounded on the 32 bits below it in [guard]: the lowest bit set
// on an exact half, else one added above half; [carried] when the increment
// carried out of the top, which leaves exactly 0 (the mantissa has its top
// bit set, and the half and the increment are exclusive). Six instructions
// with the carry in the flags, against nine from the compiler.
[[gnu::always_inline]] inline constexpr uint32_t rounded_mantissa(uint32_t mantissa, uint32_t guard, bool& carried)
{
#if ZUB_X86_64
    if (!std::is_constant_evaluated()) {
        uint32_t half;
        asm("xorl %[half], %[half]\n\t"
            "cmpl $0x80000000, %[guard]\n\t"
            "sete %b[half]\n\t"
            "orl %[half], %[mantissa]\n\t"
            "cmpl $0x80000001, %[guard]\n\t"
            "sbbl $-1, %[mantissa]"
            : [mantissa] "+r"(mantissa), [half] "=&r"(half), "=@ccz"(carried)
            : [guard] "r"(guard)
            : "cc");
        return mantissa;
    }
#endif
    mantissa = (mantissa | uint32_t(guard == TOP_BIT)) + uint32_t(guard > TOP_BIT);
    carried = mantissa == 0;
    return mantissa;
}

// [v] plus one when [guard] is above half (0x80000000): the compare leaves
// the carry set for a guard word below 0x80000001, which the subtraction
// of -1 with borrow turns into adding 0 or 1. Two instructions, against
// four from the compiler.
[[gnu::always_inline]] inline uint64_t add_above_half(uint64_t v, uint32_t guard)
{
#if ZUB_X86_64
    asm("cmpl $0x80000001, %[guard]\n\t"
        "sbbq $-1, %[v]"
        : [v] "+r"(v)
        : [guard] "r"(guard)
        : "cc");
    return v;
#else
    return v + uint64_t(guard > TOP_BIT);
#endif
}

// [if_true] when [x] < [y], unsigned, else [if_false], by a compare and a
// conditional move: where the condition is as good as random a branch
// would be mispredicted half the time, and the compiler, left to itself,
// may make one of a plain choice when a profile says the condition was
// predictable.
[[gnu::always_inline]] inline uint64_t choose_below(uint64_t x, uint64_t y, uint64_t if_true, uint64_t if_false)
{
#if ZUB_X86_64
    asm("cmpq %[y], %[x]\n\t"
        "cmovbq %[if_true], %[result]"
        : [result] "+r"(if_false)
        : [x] "r"(x), [y] "r"(y), [if_true] "r"(if_true)
        : "cc");
    return if_false;
#else
    return x < y ? if_true : if_false;
#endif
}

// [if_true] when [v] is 0, else [if_false], as choose_below().
[[gnu::always_inline]] inline uint64_t choose_zero(uint64_t v, uint64_t if_true, uint64_t if_false)
{
#if ZUB_X86_64
    asm("testq %[v], %[v]\n\t"
        "cmoveq %[if_true], %[result]"
        : [result] "+r"(if_false)
        : [v] "r"(v), [if_true] "r"(if_true)
        : "cc");
    return if_false;
#else
    return v == 0 ? if_true : if_false;
#endif
}

// ([large]:0) - ([small]:[guard]) as [high]:[low]; the borrow out of the low
// word is that of negating the guard word.
[[gnu::always_inline]] inline constexpr void subtract_aligned(uint32_t large, uint32_t small, uint32_t guard, uint32_t& high, uint32_t& low)
{
#if ZUB_X86_64
    if (!std::is_constant_evaluated()) {
        high = large;
        low = guard;
        asm("negl %[low]\n\t"
            "sbbl %[small], %[high]"
            : [high] "+r"(high), [low] "+r"(low)
            : [small] "rm"(small)
            : "cc");
        return;
    }
#endif
    low = 0u - guard;
    high = large - small - uint32_t(guard != 0);
}

// The rounded product of the restored mantissas [a] and [b], for a product
// whose exponent is known to be in range: the 64-bit product, doubled when
// below 2^63 (one off [exponent]), rounded on its low word as
// rounded_mantissa() does it (one onto [exponent] when that carries).
//
// The doubling is a selection on the top bit, whose borrow also takes the
// one off the exponent; the carry out of the rounding and the exact half
// are branches, as both are rare.
[[gnu::always_inline]] inline uint32_t product_in_range(uint32_t a, uint32_t b, int& exponent)
{
#if ZUB_X86_64
    uint32_t low = a, high, doubled_high, doubled_low;
    asm("mull %[b]\n\t"
        "movl %%edx, %[doubled_high]\n\t"
        "movl %%eax, %[doubled_low]\n\t"
        "addl %[doubled_low], %[doubled_low]\n\t"
        "adcl %[doubled_high], %[doubled_high]\n\t"
        "cmpl $0x80000000, %%edx\n\t"
        "cmovbl %[doubled_high], %%edx\n\t"
        "cmovbl %[doubled_low], %%eax\n\t"
        "sbbl $0, %[exponent]\n\t"
        "cmpl $0x80000001, %%eax\n\t"
        "sbbl $-1, %%edx\n\t"
        "jne 1f\n\t"
        "movl $0x80000000, %%edx\n\t"
        "incl %[exponent]\n"
        "1:\n\t"
        "cmpl $0x80000000, %%eax\n\t"
        "jne 2f\n\t"
        "orl $1, %%edx\n"
        "2:"
        : "+a"(low), "=&d"(high), [doubled_high] "=&r"(doubled_high), [doubled_low] "=&r"(doubled_low),
        [exponent] "+r"(exponent)
        : [b] "rm"(b)
        : "cc");
    return high;
#else
    uint64_t product = uint64_t(a) * b;
    uint32_t below = uint32_t(~product >> 63);
    product <<= below;
    exponent -= int(below);
    bool carried;
    uint32_t rounded = rounded_mantissa(uint32_t(product >> 32), uint32_t(product), carried);
    if (carried) [[unlikely]] {
        rounded = TOP_BIT;
        ++exponent;
    }
    return rounded;
#endif
}

// Divides the 64-bit [high]:[low] by [divisor] where high < divisor, so the
// quotient fits 32 bits: one 32-bit machine division, where the compiler,
// not knowing the quotient's size, divides 64 by 64 bits, which takes
// several times as long on many x86-64 processors.
inline uint32_t divide_wide(uint32_t high, uint32_t low, uint32_t divisor, uint32_t& remainder)
{
#if ZUB_X86_64
    uint32_t quotient;
    asm("divl %[divisor]" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), [divisor] "rm"(divisor) : "cc");
    return quotient;
#else
    uint64_t n = (uint64_t(high) << 32) | low;
    remainder = uint32_t(n % divisor);
    return uint32_t(n / divisor);
#endif
}

// The square root of [d] >= 0, correctly rounded: the machine instruction,
// without the library's error check for negative arguments.
inline double square_root(double d)
{
#if ZUB_X86_64
    __m128d v = _mm_set_sd(d);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(d);
#endif
}

// The integer nearest to [d] (2^31 to below 2^32 - 1/2), less 2^31, in
// [nearest], with true; false where [d] lies within 2^-20 of a half, where
// the nearest integer of the double need not be that of the exact value it
// approximates. d - 2^31 + 1/2 is exact; its truncation is the nearest
// integer less 2^31, and the fraction it drops is exact.
inline bool nearest_integer(double d, uint32_t& nearest)
{
    double t = d - (2147483648.0 - 0.5);
#if ZUB_X86_64
    // The conversion of 2^31 and more gives -2^31, which fails the test.
    int32_t i = _mm_cvttsd_si32(_mm_set_sd(t));
#else
    if (!(t < 2147483648.0)) [[unlikely]]
        return false;
    int32_t i = int32_t(t);
#endif
    double fraction = t - double(i);
    nearest = uint32_t(i);
    return fraction > 0x1p-20 && fraction < 1 - 0x1p-20;
}

#if ZUB_X86_64
// The polynomial sequence, x86-64 only: Horner's rule on the coefficients
// of [plan] (see real::PolynomialPlan) in the non-negative z of restored
// mantissa [z] and exponent 127 - [b], as one assembler sequence. Sets
// [mantissa] and [exponent] of the result (its sign is that of the last
// coefficient) and returns true, or returns false for the rare cases, which
// real::horner_registers() hands to the C++ evaluation; that, without this
// sequence, is the portable version.
//
// Between steps the mantissa of the partial result is in edx and the shift
// count to the next coefficient in ecx. zub_product rounds the product of a
// partial sum and z in edx:eax, given the coefficient exponent difference
// [k] with the partial sum's offset. zub_difference and zub_sum add the
// coefficient of mantissa [mc]: unless it is the last ([more] is 0) they go
// on to the product with z for the next step; the last leaves the mantissa
// in eax and the final exponent, [ec] with the offset, in ecx. [check] asks
// for the test that a difference lost at most one place; [power] marks a
// last coefficient whose mantissa is a power of two, from which every
// difference loses its top bit. The paths taken rarely are placed in the
// section's second subsection.
#define ZUB_POLYNOMIAL_MACROS                                                       \
    ".macro zub_product k\n\t"                                                      \
    "movl %%edx, %%edi\n\t"                                                         \
    "movl %%eax, %%ebx\n\t"                                                         \
    "addl %%ebx, %%ebx\n\t"                                                         \
    "adcl %%edi, %%edi\n\t"                                                         \
    "cmpl $0x80000000, %%edx\n\t"                                                   \
    "cmovbl %%edi, %%edx\n\t"                                                       \
    "cmovbl %%ebx, %%eax\n\t"                                                       \
    "leal \\k(%q[b]), %%ecx\n\t"                                                    \
    "adcl $0, %%ecx\n\t"                                                            \
    "cmpl $0x80000001, %%eax\n\t"                                                   \
    "sbbl $-1, %%edx\n\t"                                                           \
    "je .Lzub_slow%=\n\t"                                                           \
    "cmpl $0x80000000, %%eax\n\t"                                                   \
    "jne 1f\n\t"                                                                    \
    "orl $1, %%edx\n\t"                                                             \
    "1:\n"                                                                          \
    ".endm\n\t"                                                                     \
    ".macro zub_half\n\t"                                                           \
    "cmpl $0x80000000, %%ebx\n\t"                                                   \
    "sete %%dl\n\t"                                                                 \
    "orb %%dl, %%al\n\t"                                                            \
    ".endm\n\t"                                                                     \
    ".macro zub_next k, more, ec\n\t"                                               \
    ".ifeq \\more\n\t"                                                              \
    "movl $\\ec, %%ecx\n\t"                                                         \
    ".else\n\t"                                                                     \
    "mull %[z]\n\t"                                                                 \
    "zub_product \\k\n\t"                                                           \
    ".endif\n\t"                                                                    \
    ".endm\n\t"                                                                     \
    ".macro zub_difference mc, k, check, more, ec, power\n\t"                       \
    ".if \\power\n\t"                                                               \
    "movl %%edx, %%ebx\n\t"                                                         \
    "shrl %%cl, %%edx\n\t"                                                          \
    "negl %%ecx\n\t"                                                                \
    "shll %%cl, %%ebx\n\t"                                                          \
    "movl $0x80000000, %%eax\n\t"                                                   \
    "negl %%ebx\n\t"                                                                \
    "sbbl %%edx, %%eax\n\t"                                                         \
    ".if \\check\n\t"                                                               \
    "cmpl $0x40000000, %%eax\n\t"                                                   \
    "jb .Lzub_slow%=\n\t"                                                           \
    ".endif\n\t"                                                                    \
    "addl %%ebx, %%ebx\n\t"                                                         \
    "adcl %%eax, %%eax\n\t"                                                         \
    "cmpl $0x80000001, %%ebx\n\t"                                                   \
    "sbbl $-1, %%eax\n\t"                                                           \
    "zub_half\n\t"                                                                  \
    "movl $\\ec-1, %%ecx\n\t"                                                       \
    ".else\n\t"                                                                     \
    "movl %%edx, %%ebx\n\t"                                                         \
    "shrl %%cl, %%edx\n\t"                                                          \
    "movl $\\mc, %%eax\n\t"                                                         \
    "sbbl %%edx, %%eax\n\t"                                                         \
    "negl %%ecx\n\t"                                                                \
    "shll %%cl, %%ebx\n\t"                                                          \
    "cmpl $0x80000000, %%eax\n\t"                                                   \
    "jbe 2f\n\t"                                                                    \
    "5:\n"                                                                          \
    "zub_half\n\t"                                                                  \
    "6:\n"                                                                          \
    "zub_next \\k, \\more, \\ec\n\t"                                                \
    ".subsection 1\n\t"                                                             \
    "2:\n"                                                                          \
    "movl %%ebx, %%edx\n\t"                                                         \
    "shrl $31, %%edx\n\t"                                                           \
    "addl %%edx, %%eax\n\t"                                                         \
    "negl %%ebx\n\t"                                                                \
    "sbbl $0, %%eax\n\t"                                                            \
    ".if \\check\n\t"                                                               \
    "cmpl $0x40000000, %%eax\n\t"                                                   \
    "jb .Lzub_slow%=\n\t"                                                           \
    ".endif\n\t"                                                                    \
    "testl %%eax, %%eax\n\t"                                                        \
    "js 5b\n\t"                                                                     \
    "addl %%ebx, %%ebx\n\t"                                                         \
    "adcl %%eax, %%eax\n\t"                                                         \
    "cmpl $0x80000001, %%ebx\n\t"                                                   \
    "sbbl $-1, %%eax\n\t"                                                           \
    "je 4f\n\t"                                                                     \
    "zub_half\n\t"                                                                  \
    "zub_next \\k+1, \\more, \\ec-1\n\t"                                            \
    "jmp 3f\n\t"                                                                    \
    "4:\n"                                                                          \
    "movl $0x80000000, %%eax\n\t"                                                   \
    "jmp 6b\n\t"                                                                    \
    ".previous\n\t"                                                                 \
    ".endif\n\t"                                                                    \
    "3:\n"                                                                          \
    ".endm\n\t"                                                                     \
    ".macro zub_sum mc, k, more, ec\n\t"                                            \
    "movl %%edx, %%ebx\n\t"                                                         \
    "shrl %%cl, %%edx\n\t"                                                          \
    "negl %%ecx\n\t"                                                                \
    "shll %%cl, %%ebx\n\t"                                                          \
    "movl $\\mc, %%eax\n\t"                                                         \
    "addl %%edx, %%eax\n\t"                                                         \
    "jc 2f\n\t"                                                                     \
    "cmpl $0x80000001, %%ebx\n\t"                                                   \
    "sbbl $-1, %%eax\n\t"                                                           \
    "je 4f\n\t"                                                                     \
    "zub_half\n\t"                                                                  \
    "6:\n"                                                                          \
    "zub_next \\k, \\more, \\ec\n\t"                                                \
    ".subsection 1\n\t"                                                             \
    "2:\n"                                                                          \
    "rcrl $1, %%eax\n\t"                                                            \
    "rcrl $1, %%ebx\n\t"                                                            \
    "cmpl $0x80000001, %%ebx\n\t"                                                   \
    "sbbl $-1, %%eax\n\t"                                                           \
    "je .Lzub_slow%=\n\t"                                                           \
    "zub_half\n\t"                                                                  \
    "7:\n"                                                                          \
    "zub_next \\k-1, \\more, \\ec+1\n\t"                                            \
    "jmp 3f\n\t"                                                                    \
    "4:\n"                                                                          \
    "movl $0x80000000, %%eax\n\t"                                                   \
    "jmp 7b\n\t"                                                                    \
    ".previous\n\t"                                                                 \
    "3:\n"                                                                          \
    ".endm\n\t"

// The step of coefficient [i], for a table that has more than [i]
// coefficients; the step word of the plan gives the exponent difference,
// the check and the power of two.
#define ZUB_POLYNOMIAL_STEP(i)                                                              \
    ".if " #i " < %c[n]\n\t"                                                                \
    ".if %c[alternating]\n\t"                                                               \
    "zub_difference %c[m" #i "], (%c[s" #i "]&255), ((%c[s" #i "]>>8)&1), %c[n]-1-" #i      \
    ", %c[ec], (%c[s" #i "]>>9)\n\t"                                                        \
    ".else\n\t"                                                                             \
    "zub_sum %c[m" #i "], (%c[s" #i "]&255), %c[n]-1-" #i ", %c[ec]\n\t"                    \
    ".endif\n\t"                                                                            \
    ".endif\n\t"

template<auto const& plan>
[[gnu::always_inline]] inline bool polynomial_sequence(uint32_t z, int b, uint32_t& mantissa, int& exponent)
{
    // The rare cases leave the sequence with the mantissa 0, which no
    // result has. (Not asm goto: the compiler has been seen to lose the
    // outputs of one where it duplicates the code around it.)
    asm(ZUB_POLYNOMIAL_MACROS
        "movl %[m0], %%eax\n\t"
        "mull %[z]\n\t"
        "zub_product (%c[s0]&255)\n\t"
        ZUB_POLYNOMIAL_STEP(1)
        ZUB_POLYNOMIAL_STEP(2)
        ZUB_POLYNOMIAL_STEP(3)
        ZUB_POLYNOMIAL_STEP(4)
        ZUB_POLYNOMIAL_STEP(5)
        ZUB_POLYNOMIAL_STEP(6)
        ZUB_POLYNOMIAL_STEP(7)
        ".purgem zub_product\n\t"
        ".purgem zub_half\n\t"
        ".purgem zub_next\n\t"
        ".purgem zub_difference\n\t"
        ".purgem zub_sum\n\t"
        ".subsection 1\n"
        ".Lzub_slow%=:\n\t"
        "xorl %%eax, %%eax\n\t"
        "jmp .Lzub_done%=\n\t"
        ".previous\n"
        ".Lzub_done%=:"
        : "=&a"(mantissa), "=&c"(exponent)
        : [z] "rm"(z), [b] "r"(b), [n] "i"(plan.size), [alternating] "i"(plan.alternating),
        [ec] "i"(plan.last_exponent), [m0] "i"(plan.mantissa[0]), [m1] "i"(plan.mantissa[1]),
        [m2] "i"(plan.mantissa[2]), [m3] "i"(plan.mantissa[3]), [m4] "i"(plan.mantissa[4]),
        [m5] "i"(plan.mantissa[5]), [m6] "i"(plan.mantissa[6]), [m7] "i"(plan.mantissa[7]), [s0] "i"(plan.step[0]),
        [s1] "i"(plan.step[1]), [s2] "i"(plan.step[2]), [s3] "i"(plan.step[3]), [s4] "i"(plan.step[4]),
        [s5] "i"(plan.step[5]), [s6] "i"(plan.step[6]), [s7] "i"(plan.step[7])
        : "edx", "ebx", "edi", "cc");
    return mantissa != 0;
}

#undef ZUB_POLYNOMIAL_STEP
#undef ZUB_POLYNOMIAL_MACROS
#endif

}

}
