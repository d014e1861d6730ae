// The "exp floor": the time of the exp calls alone that the plain kernel
// makes, on the same arguments.
#pragma once

#include "bench/timing.h"

// The arguments -d_ij (Monte Carlo, for each draw's noise) or -0.5 d_ij
// (bound) of the plain kernel on p, made in chunks outside the clock, then
// exp over each chunk inside it; the seconds of the exp calls.
double exp_floor_once(const bench_problem& p, const exp_floor_call& call);
