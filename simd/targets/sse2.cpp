// The engines on SSE2, the x86-64 baseline: blocks of four lanes in two
// registers, with the platform's scalar exp or with the SSE2 exp lanes
// (where the platform's exp is glibc's SSE2 or AVX variant).
#include "simd/exp/forms_sse2.h"
#include "simd/exp/scalar.h"
#include "simd/lanes/sse2.h"

#include "simd/dispatch/make_engines.h"

constexpr engine_set engines_sse2 = make_engines<sse2_lanes, scalar_exp<sse2_lanes>>();
constexpr engine_set engines_sse2_vexp = make_engines<sse2_lanes, sse2_vector_exp>();
