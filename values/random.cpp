/*
 * Steps a shift register kept in the caller's seed bytes and turns its state into Numbers; no
 * state is held here, so the same bytes and argument repeat a result.
 */
#include "values/random.h"

#include <cstring>

namespace zub {

namespace {

uint32_t seed_word(uint8_t const* seed)
{
    uint32_t word;
    std::memcpy(&word, seed, 4);
    return word;
}

void set_seed(uint8_t* seed, uint32_t word, uint32_t top)
{
    std::memcpy(seed, &word, 4);
    seed[4] = uint8_t(top);
}

}

void random_step(uint8_t* seed)
{
    uint32_t m = seed_word(seed);
    uint32_t t = seed[4] & 1;
    for (int i = 0; i < 32; ++i) {
        // Taken before the shift, which pushes bit 31 out and moves bit 18.
        uint32_t next_top = ((m >> 31) ^ (m >> 18)) & 1;
        m = (m << 1) | t;
        t = next_top;
    }
    set_seed(seed, m, t);
}

Number rnd_integer(uint8_t* seed)
{
    random_step(seed);
    return make_integer(int32_t(seed_word(seed)));
}

Number random_fraction(uint8_t const* seed)
{
    uint32_t m = seed_word(seed);
    uint32_t fraction = (m << 16) | (m >> 16);
    if (fraction == 0)
        return Number {};
    // fraction / 2^32, normalised: an exponent of 0x7F means 0.5 to 1.
    int shift = __builtin_clz(fraction);
    // M = 0x4000 gives fraction 0x40000000, shift 1 and exponent 0x7E, which is 0.25.
    return Number { (fraction << shift) & ~MANTISSA_TOP, uint8_t(0x7F - shift) };
}

Number rnd_function(uint8_t* seed, int32_t n)
{
    if (n < 0) {
        set_seed(seed, uint32_t(n), 1);
        return make_integer(n);
    }
    if (n == 0)
        return random_fraction(seed);
    random_step(seed);
    Number fraction = random_fraction(seed);
    if (n == 1)
        return fraction;
    // For n = 6 and fraction 0.25, 1.5 floors to 1 and gives 2; a zero fraction gives 1.
    return make_integer(floor_integer(multiply(make_integer(n), fraction)) + 1);
}

}
