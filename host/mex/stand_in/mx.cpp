// Stand-in libmx: double arrays with separate, column-major storage of the
// real and the imaginary parts, char rows, and cell and struct arrays that
// own their elements. Memory comes from malloc so that a test which replaces
// operator new sees only the plug-in's own allocations.
#include "host/mex/stand_in/stand_in_host.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

struct mxArray_tag {
    mxClassID classid;
    bool sparse;
    size_t m;
    size_t n;
    double* pr;
    double* pi;
    char* text;            // a char array's characters, 0-terminated
    mxArray** elements;    // a cell's elements, or a struct's field values (field f of element i at i*fields + f)
    size_t element_count;
    int fields;
    char** names;          // a struct's field names
};

namespace {

// Arrays created and not yet destroyed: a host that counts them before and
// after a call sees any array a plug-in left behind.
size_t live_arrays = 0;

mxArray* blank(size_t m, size_t n, mxClassID classid)
{
    auto* a = static_cast<mxArray*>(std::calloc(1, sizeof(mxArray)));
    if (a == nullptr)
        return nullptr;
    a->classid = classid;
    a->m = m;
    a->n = n;
    ++live_arrays;
    return a;
}

mxArray* create(size_t m, size_t n, size_t stored, mxClassID classid, bool sparse, mxComplexity flag)
{
    mxArray* a = blank(m, n, classid);
    if (a == nullptr)
        return nullptr;
    a->sparse = sparse;
    // At least one element, so an empty array still has valid data pointers.
    const size_t count = stored == 0 ? 1 : stored;
    a->pr = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (flag == mxCOMPLEX)
        a->pi = static_cast<double*>(std::calloc(count, sizeof(double)));
    return a;
}

// An array holding `count` owned element slots, all empty.
mxArray* container(size_t m, size_t n, size_t count, mxClassID classid)
{
    mxArray* a = blank(m, n, classid);
    if (a == nullptr)
        return nullptr;
    a->element_count = count;
    a->elements = static_cast<mxArray**>(std::calloc(count == 0 ? 1 : count, sizeof(mxArray*)));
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

mxArray* mxCreateString(const char* text)
{
    const size_t length = std::strlen(text);
    mxArray* a = blank(length == 0 ? 0 : 1, length, mxCHAR_CLASS);
    if (a == nullptr)
        return nullptr;
    a->text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(a->text, text, length + 1);
    return a;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) { return container(m, n, m * n, mxCELL_CLASS); }

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames)
{
    mxArray* a = container(m, n, m * n * static_cast<size_t>(nfields), mxSTRUCT_CLASS);
    if (a == nullptr)
        return nullptr;
    a->fields = nfields;
    a->names = static_cast<char**>(std::calloc(nfields == 0 ? 1 : nfields, sizeof(char*)));
    for (int f = 0; f < nfields; ++f) {
        const size_t length = std::strlen(fieldnames[f]);
        a->names[f] = static_cast<char*>(std::malloc(length + 1));
        std::memcpy(a->names[f], fieldnames[f], length + 1);
    }
    return a;
}

void mxDestroyArray(mxArray* pa)
{
    if (pa == nullptr)
        return;
    for (size_t k = 0; k < pa->element_count; ++k)
        mxDestroyArray(pa->elements[k]);
    for (int f = 0; f < pa->fields; ++f)
        std::free(pa->names[f]);
    std::free(pa->names);
    std::free(pa->elements);
    std::free(pa->text);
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

bool mxIsChar(const mxArray* pa) { return pa->classid == mxCHAR_CLASS; }

int mxGetString(const mxArray* pa, char* buf, mwSize buflen)
{
    if (buflen == 0)
        return 1;
    buf[0] = '\0';
    if (pa->classid != mxCHAR_CLASS)
        return 1;
    // Where the buffer is too short, nothing (as Octave; MATLAB copies what
    // fits): callers must not count on a part.
    const size_t length = std::strlen(pa->text);
    if (length >= buflen)
        return 1;
    std::memcpy(buf, pa->text, length + 1);
    return 0;
}

bool mxIsCell(const mxArray* pa) { return pa->classid == mxCELL_CLASS; }
mxArray* mxGetCell(const mxArray* pa, mwIndex i) { return pa->elements[i]; }
void mxSetCell(mxArray* pa, mwIndex i, mxArray* value)
{
    mxDestroyArray(pa->elements[i]);
    pa->elements[i] = value;
}

bool mxIsStruct(const mxArray* pa) { return pa->classid == mxSTRUCT_CLASS; }
int mxGetNumberOfFields(const mxArray* pa) { return pa->fields; }
const char* mxGetFieldNameByNumber(const mxArray* pa, int field) { return pa->names[field]; }
mxArray* mxGetFieldByNumber(const mxArray* pa, mwIndex i, int field)
{
    return pa->elements[i * static_cast<size_t>(pa->fields) + static_cast<size_t>(field)];
}
void mxSetFieldByNumber(mxArray* pa, mwIndex i, int field, mxArray* value)
{
    mxArray*& slot = pa->elements[i * static_cast<size_t>(pa->fields) + static_cast<size_t>(field)];
    mxDestroyArray(slot);
    slot = value;
}

} // extern "C"
