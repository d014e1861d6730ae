// The engines on AVX2 with the AVX2+FMA exp lanes: compiled with -mavx2
// -mfma alone, and called only where the CPU has AVX2 and FMA and the
// platform's exp is glibc's FMA variant. The only fused operations are those
// of that exp (-ffp-contract=off). The set is a constant: no code of this
// file runs before the dispatch picks it.
#include "simd/exp/forms_avx2_fma.h"
#include "simd/lanes/avx2.h"

#include "simd/dispatch/make_engines.h"

constexpr engine_set engines_avx2_fma_vexp = make_engines<avx2_lanes, avx2_fma_exp>();
