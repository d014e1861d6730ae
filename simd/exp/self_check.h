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
