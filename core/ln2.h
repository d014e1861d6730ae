// ln 2 as every kernel uses it.
#pragma once

#include <cmath>

// The double nearest ln 2 (0x3FE62E42FEFA39EF).
constexpr double ln_2 = 0.6931471805599453;

// kappa = 1/ln 2 - 1 rounded in double (0.4426950408889634): what the lower
// bound takes off for each receive dimension.
inline double bound_kappa() { return 1.0 / ln_2 - 1.0; }

// The ln 2 by which the Monte Carlo and the bit-metric results are divided:
// log(2.0) of the platform's math library, so that a result is formed with
// that library's log throughout. glibc's log is correctly rounded at 2, so
// elsewhere this is ln_2 itself. On Windows the plug-ins' exp and log are
// MinGW-w64's own x87 code from libmingwex, linked into the plug-in (README,
// "What differs on Windows"), and the result takes that log(2.0). The lower
// bound divides by ln_2 on every platform.
inline double result_ln2()
{
#if defined(_WIN32)
    return std::log(2.0);
#else
    return ln_2;
#endif
}
