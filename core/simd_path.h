// The instruction-set paths of the fast kernels, chosen at run time so that
// one binary runs on any x86-64. Every path computes each lane with exactly
// the operations of the plain kernels, so all paths give the same bits.
#pragma once

// x86-64 builds have the SSE2 and AVX2 paths; every build has the portable one.
#if defined(__x86_64__) || defined(_M_X64)
#define SORVANE_X86_PATHS 1
#else
#define SORVANE_X86_PATHS 0
#endif

enum class simd_path {
    generic,   // portable C++, any CPU
    sse2,      // baseline x86-64: two doubles a register
    avx2,      // four doubles a register, when the CPU and the OS support it
};

bool simd_path_available(simd_path path);

// AVX2 where available, else SSE2 on x86-64, else the portable path.
simd_path fastest_simd_path();
