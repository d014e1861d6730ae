// Whether double arithmetic rounds to nearest: the skip rule of the row-sum
// engine (a term below a quarter ulp of its sum cannot change it), the
// bound's shared terms (d_rc = d_cr, the differences only changing sign) and
// the exp lanes' reproduction of the platform's exp hold only then.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

// On x86-64 every double operation of the kernels, and of the platform's
// exp and log, is an SSE operation, rounded as the MXCSR register says:
// its rounding-control bits (13 and 14) are read, not fegetround, which
// glibc answers from the x87 control word alone, so a host that set MXCSR
// directly would not be seen. Flush-to-zero and denormals-are-zero leave
// every path's results equal and are not looked at.
inline bool rounds_to_nearest()
{
#if defined(__x86_64__) || defined(_M_X64)
    return (_mm_getcsr() & 0x6000u) == 0;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}
