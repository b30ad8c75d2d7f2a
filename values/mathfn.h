#pragma once
// The numeric built-in functions. Each takes its argument as a Number and
// returns a Number; integer arguments are converted to real where the
// function works on reals. The transcendental functions reduce their
// argument and evaluate fixed polynomial tables with the real arithmetic of
// values/real.h, every step rounded as the Number arithmetic rounds, so
// their results are the same on every host.

#include "values/number.h"

namespace zub {

// ABS [x]: integers negated when negative (-2^31 becomes the real 2^31),
// reals with the sign cleared.
Number abs_number(Number x);

// SGN [x]: the integer -1, 0 or 1.
Number sgn_number(Number x);

// INT [x]: the largest integer not above [x], as an integer; "Number too
// big" from a magnitude of 2^32; 2^31..2^32-1 wrap as in to_integer.
Number int_number(Number x);

// PI as a real.
Number pi_number();

// The functions below come in two shapes: on packed Numbers (values/number.h),
// which pass in registers, for the evaluator; and on Numbers, the inline
// forms generated after them.

// DEG [x] and RAD [x]: radians to degrees and back.
Packed deg_packed(Packed x);
Packed rad_packed(Packed x);

// SQR [x], rounded on the bit after the last; "Negative root" below 0.
Packed sqr_packed(Packed x);

// LN [x] and LOG [x]; "Logarithm range" for zero or below.
Packed ln_packed(Packed x);
Packed log_packed(Packed x);

// EXP [x]; "Exponent range" for 128 * ln 2 or more, 0 far below.
Packed exp_packed(Packed x);

// SIN [x], COS [x] and TAN [x] in radians; "Accuracy lost" from a magnitude
// of 2^23; TAN raises "Division by zero" when the cosine is 0.
Packed sin_packed(Packed x);
Packed cos_packed(Packed x);
Packed tan_packed(Packed x);

// ATN [x], ASN [x] and ACS [x] in radians; ASN and ACS raise "Negative root"
// for a magnitude above 1.
Packed atn_packed(Packed x);
Packed asn_packed(Packed x);
Packed acs_packed(Packed x);

// The handlers of the function table (values/functions.cpp) for the
// numeric functions of one factor: [p] is just after the token, and is left
// after the argument.
Packed abs_function(uint8_t const*& p);
Packed acs_function(uint8_t const*& p);
Packed asn_function(uint8_t const*& p);
Packed atn_function(uint8_t const*& p);
Packed cos_function(uint8_t const*& p);
Packed deg_function(uint8_t const*& p);
Packed exp_function(uint8_t const*& p);
Packed int_function(uint8_t const*& p);
Packed ln_function(uint8_t const*& p);
Packed log_function(uint8_t const*& p);
Packed rad_function(uint8_t const*& p);
Packed sgn_function(uint8_t const*& p);
Packed sin_function(uint8_t const*& p);
Packed sqr_function(uint8_t const*& p);
Packed tan_function(uint8_t const*& p);

#define ZUB_NUMBER_FORM(name) \
    inline Number name##_number(Number x) { return packed_number(name##_packed(pack_number(x))); }
ZUB_NUMBER_FORM(deg)
ZUB_NUMBER_FORM(rad)
ZUB_NUMBER_FORM(sqr)
ZUB_NUMBER_FORM(ln)
ZUB_NUMBER_FORM(log)
ZUB_NUMBER_FORM(exp)
ZUB_NUMBER_FORM(sin)
ZUB_NUMBER_FORM(cos)
ZUB_NUMBER_FORM(tan)
ZUB_NUMBER_FORM(atn)
ZUB_NUMBER_FORM(asn)
ZUB_NUMBER_FORM(acs)
#undef ZUB_NUMBER_FORM

}
