// The hot steps of the row-sum engine are inlined into its loops whatever
// the compiler's size heuristics decide for the translation unit: a step
// left out of line passes the SSE2 lanes (two registers) through memory.
#pragma once

#if defined(__GNUC__)
#define SORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#define SORVANE_LAMBDA_INLINE __attribute__((always_inline))
#else
#define SORVANE_ALWAYS_INLINE inline
#define SORVANE_LAMBDA_INLINE
#endif
