#pragma once
// The numeric built-in functions. Each takes its argument as a Number and
// returns a Number; integer arguments are converted to real where the
// function works on reals. The transcendental functions reduce their
// argument and evaluate fixed polynomial tables with the Number arithmetic
// of values/number.h, so their results are the same on every host.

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

// DEG [x] and RAD [x]: radians to degrees and back.
Number deg_number(Number x);
Number rad_number(Number x);

// SQR [x], rounded on the bit after the last; "Negative root" below 0.
Number sqr_number(Number x);

// LN [x] and LOG [x]; "Logarithm range" for zero or below.
Number ln_number(Number x);
Number log_number(Number x);

// EXP [x]; "Exponent range" for 128 * ln 2 or more, 0 far below.
Number exp_number(Number x);

// SIN [x], COS [x] and TAN [x] in radians; "Accuracy lost" from a magnitude
// of 2^23; TAN raises "Division by zero" when the cosine is 0.
Number sin_number(Number x);
Number cos_number(Number x);
Number tan_number(Number x);

// ATN [x], ASN [x] and ACS [x] in radians; ASN and ACS raise "Negative root"
// for a magnitude above 1.
Number atn_number(Number x);
Number asn_number(Number x);
Number acs_number(Number x);

}
