#include "host/mex/seed_entry.h"

#include "core/complex_rows.h"

#include <cmath>

namespace {
[[noreturn]] void refuse(const char* text) { throw call_error(text); }
} // namespace

unsigned checked_seed(int nlhs, int nrhs, const mxArray* prhs[])
{
    if (nrhs != 1)
        refuse("sorvane_seed takes one input, the seed");
    if (nlhs != 0)
        refuse("sorvane_seed returns nothing: call it as a statement, sorvane_seed(seed)");
    const mxArray* a = prhs[0];
    if (mxIsComplex(a))
        refuse("seed must be real");
    if (!mxIsDouble(a) || mxIsSparse(a))
        refuse("seed must be a full double scalar");
    const size_t count = mxGetNumberOfElements(a);
    if (count == 0)
        refuse("seed must not be empty");
    if (count != 1)
        refuse("seed must be a scalar, not an array");
    const double seed = mxGetPr(a)[0];
    if (!std::isfinite(seed))
        refuse("seed must be finite, not NaN or Inf");
    if (seed != std::trunc(seed))
        refuse("seed must be an integer");
    if (seed < 0.0)
        refuse("seed must not be negative");
    if (seed > 4294967295.0)
        refuse("seed must be at most 2^32 - 1 = 4294967295");
    return static_cast<unsigned>(seed);
}
