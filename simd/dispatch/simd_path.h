// The paths of the fast kernels: which lanes run the engines, and which exp
// they take (a path's name is that of its engine_set, engines_<path>).
// Chosen in each call, at run time, so that one binary runs on any CPU;
// every path gives the plain kernels' bits.
#pragma once

// x86-64 builds have the SSE2 and AVX2 paths; every build has the portable one.
#if defined(__x86_64__) || defined(_M_X64)
#define SORVANE_X86_PATHS 1
#else
#define SORVANE_X86_PATHS 0
#endif

enum class simd_path {
    automatic,   // chosen in the call by choose_simd_path
    generic,     // portable lanes, the platform's scalar exp; any CPU
    sse2,        // SSE2 lanes, the platform's scalar exp; any x86-64
    sse2_vexp,       // SSE2 lanes and exp lanes, where the platform's exp is glibc's SSE2 (or AVX) variant
    avx2_fma_vexp,   // AVX2 lanes and AVX2+FMA exp lanes, where it is glibc's FMA variant
};

// Whether the path gives the plain kernels' bits here (automatic is not a
// path: false): the CPU runs its instructions and, for the exp paths, the
// platform's exp is glibc 2.28 or newer and the variant they reproduce, by
// a self-check against it of a few hundred arguments that tell the variants
// apart (a few microseconds).
bool simd_path_available(simd_path path);

// The path for a call that takes about `exponentials` exponentials: the
// vector exp where it is available and the call repays its self-check, the
// scalar exp on the widest lanes otherwise. No state is kept between calls.
simd_path choose_simd_path(double exponentials);
