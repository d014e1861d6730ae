// The plug-in sorvane_seed: seeds the C library's rand(), from which
// sorvane draws its noise, so that the next draws in this process follow the
// seed. sorvane and sorvane_floor themselves never seed.
#include "host/mex/gateway.h"
#include "host/mex/seed_entry.h"

#include <cstdlib>

namespace {
void seed_body(const void*, int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    std::srand(checked_seed(nlhs, nrhs, prhs));
}
} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(seed_body, nullptr, nlhs, plhs, nrhs, prhs);
}
