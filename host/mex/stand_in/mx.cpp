// Stand-in libmx: real double arrays with separate, column-major storage of
// the real and the imaginary parts. Memory comes from malloc so that a test
// which replaces operator new sees only the plug-in's own allocations.
#include "host/mex/stand_in/stand_in_host.h"

#include <cmath>
#include <cstdlib>

struct mxArray_tag {
    mxClassID classid;
    bool sparse;
    size_t m;
    size_t n;
    double* pr;
    double* pi;
};

namespace {

// Arrays created and not yet destroyed: a host that counts them before and
// after a call sees any array a plug-in left behind.
size_t live_arrays = 0;

mxArray* create(size_t m, size_t n, size_t stored, mxClassID classid, bool sparse, mxComplexity flag)
{
    auto* a = static_cast<mxArray*>(std::calloc(1, sizeof(mxArray)));
    if (a == nullptr)
        return nullptr;
    a->classid = classid;
    a->sparse = sparse;
    a->m = m;
    a->n = n;
    // At least one element, so an empty array still has valid data pointers.
    const size_t count = stored == 0 ? 1 : stored;
    a->pr = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (flag == mxCOMPLEX)
        a->pi = static_cast<double*>(std::calloc(count, sizeof(double)));
    ++live_arrays;
    return a;
}

} // namespace

extern "C" {

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    return create(m, n, m * n, mxDOUBLE_CLASS, false, flag);
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag)
{
    return create(m, n, m * n, classid, false, flag);
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag)
{
    return create(m, n, nzmax, mxDOUBLE_CLASS, true, flag);
}

void mxDestroyArray(mxArray* pa)
{
    if (pa == nullptr)
        return;
    std::free(pa->pr);
    std::free(pa->pi);
    std::free(pa);
    --live_arrays;
}

size_t stand_in_live_arrays(void) { return live_arrays; }

void mxSetM(mxArray* pa, mwSize m) { pa->m = m; }
void mxSetN(mxArray* pa, mwSize n) { pa->n = n; }

bool mxIsComplex(const mxArray* pa) { return pa->pi != nullptr; }
bool mxIsDouble(const mxArray* pa) { return pa->classid == mxDOUBLE_CLASS; }
bool mxIsSparse(const mxArray* pa) { return pa->sparse; }
double* mxGetPr(const mxArray* pa) { return pa->pr; }
double* mxGetPi(const mxArray* pa) { return pa->pi; }
size_t mxGetM(const mxArray* pa) { return pa->m; }
size_t mxGetN(const mxArray* pa) { return pa->n; }
size_t mxGetNumberOfElements(const mxArray* pa) { return pa->m * pa->n; }
bool mxIsNaN(double value) { return std::isnan(value); }

} // extern "C"
