// Whether exp lanes give the platform's exp bits here: glibc 2.28 or newer,
// whose exp follows the lanes' algorithm, and a self-check against the
// platform's exp of a few hundred arguments that tell its variants apart
// (a few microseconds).
#pragma once

// glibc 2.28 and newer compute exp by the algorithm the exp lanes follow.
bool glibc_exp_algorithm();

// The lanes' results on the self-check's arguments (exp_check_inputs) equal
// the platform's bit for bit, in round-to-nearest (false otherwise).
bool exp_lanes_match_platform(void (*lanes)(const double* x, double* y, int n));

// The same for the wide form (engines.h, exp_wide) on arguments of
// [-1024, -512], where it takes the algorithm's special case of a negative
// exponent in lanes: a spread of 256 and those where the special case's
// products fused, or its rounding of y skipped, would change the result, and
// the edges of the subnormal range (a few microseconds).
bool exp_wide_lanes_match_platform(void (*lanes)(const double* x, double* y, int n));

// The distance d0 past which the platform's exp(-d) is exactly +0, for the
// sums that may leave out no term that is not zero (the MMSE kernel's
// posterior moments).
//
// The bound. glibc 2.28 and newer compute exp (exp/constants.h) as follows
// for x = -d: for x <= -1024 (and x = -inf) the result is +0 by an explicit
// test; for -1024 < x <= -512 it is formed in a special case as
// 2^-1022 y', with y the approximation of 2^1022 e^x, of relative error
// below 2^-51, and y' = fl(fl(1 + y) + lo) - 1, lo the rounding error of
// 1 + y and of y's last step (|lo| <= 2^-105 + ulp(y)), which rounds y onto
// the multiples of 2^-52 before the exact scaling. For d >= 746,
// 2^1022 e^-d <= 2^(1022 - 746 / ln 2) < 2^-54.2, so y < 2^-54 and
// 1 + y + lo < 1 + 2^-53: both sums round to 1, y' = +0 (a zero y' is set to
// +0), and the result 2^-1022 * +0 = +0. Every operation before the last is
// on normal operands, so flush-to-zero and denormals-are-zero give the same
// +0. The bound is of the platform's exp, which the plain kernel takes: the
// fast one leaves those terms out and takes every other with lanes that give
// the platform's bits. A NaN distance is never past d0 (the engines'
// comparison is false for it).
//
// In any other rounding mode the kernels take their plain form; where the
// platform's exp is not glibc's there is no bound: d0 = +inf, no term is
// left out.
constexpr double underflow_distance_bound = 746.0;

// d0 for this call: underflow_distance_bound where glibc_exp_algorithm()
// holds and the exp that runs (which a preloaded library may replace) gives
// +0 at a few distances of [746, 1024]; else +inf.
double underflow_distance();
