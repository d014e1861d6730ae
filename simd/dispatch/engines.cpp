#include "simd/dispatch/engines.h"

const engine_set& engines_of(simd_path path)
{
    switch (path) {
#if SORVANE_X86_PATHS
    case simd_path::sse2: return engines_sse2;
    case simd_path::sse2_vexp: return engines_sse2_vexp;
    case simd_path::avx2_fma_vexp: return engines_avx2_fma_vexp;
#endif
    default: return engines_generic;
    }
}
