/*
 * Checks the counts of a seed call, then the array's kind and size, and only then reads its one
 * element.
 */
#include "host/mex/seed_entry.h"

#include "core/call_checks.h"
#include "core/errors.h"

namespace {
[[noreturn]] void refuse(const char* text) { throw refusal(text); }
} // namespace

unsigned checked_seed(int nlhs, int nrhs, const mxArray* prhs[])
{
    if (nrhs != 1)
        refuse("sorvane_seed takes one input, the seed");
    if (nlhs != 0)
        refuse("sorvane_seed returns nothing: call it as a statement, sorvane_seed(seed)");
    const mxArray* a = prhs[0];
    if (mxIsComplex(a))
        refuse(seed_real_message);
    if (!mxIsDouble(a) || mxIsSparse(a))
        refuse("seed must be a full double scalar");
    const size_t count = mxGetNumberOfElements(a);
    if (count == 0)
        refuse("seed must not be empty");
    if (count != 1)
        refuse("seed must be a scalar, not an array");
    // The count is exactly 1 here, so element 0 exists; the value itself is left to
    // checked_seed_value.
    return checked_seed_value(mxGetPr(a)[0]);
}
