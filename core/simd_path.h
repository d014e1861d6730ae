// The instruction-set paths of the fast kernels, chosen at run time so that
// one binary runs on any x86-64. Every path computes each lane with exactly
// the operations of the plain kernels, so all paths give the same bits.
#pragma once

enum class simd_path {
    sse2,   // baseline x86-64: two doubles a register
    avx2,   // four doubles a register, when the CPU and the OS support it
};

bool simd_path_available(simd_path path);

// AVX2 where available, SSE2 otherwise.
simd_path fastest_simd_path();
