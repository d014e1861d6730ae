// The engines in portable C++ with the platform's scalar exp, for any CPU.
#include "simd/exp/scalar.h"
#include "simd/lanes/generic.h"

#include "simd/dispatch/make_engines.h"

constexpr engine_set engines_generic = make_engines<generic_lanes, scalar_exp<generic_lanes>>();
