/* What a test host needs from the stand-in libmx and libmex beyond the calls
 * the plug-ins make: creating and destroying arrays of every kind the entry
 * point must tell apart, and the exception that ends a call. */
#ifndef SORVANE_STAND_IN_HOST_H
#define SORVANE_STAND_IN_HOST_H

#include "host/mex/mex_api.h"

#ifdef __cplusplus
#include <stdexcept>
extern "C" {
#endif

typedef enum {
    mxCELL_CLASS = 1,
    mxSTRUCT_CLASS = 2,
    mxCHAR_CLASS = 4,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxINT32_CLASS = 12
} mxClassID;

/* Numeric arrays of another class keep one double per element, enough for
 * the host to tell the classes apart. */
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag);
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
void mxDestroyArray(mxArray* pa);
/* As in the host, these change the reported shape without touching the
 * data: a test can present sizes far beyond what it allocated. */
void mxSetM(mxArray* pa, mwSize m);
void mxSetN(mxArray* pa, mwSize n);
/* A 1 x n char row of the text (0 x 0 for ""), an m x n cell of empty
 * elements and what a host reads of cells and structs. */
mxArray* mxCreateString(const char* text);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* pa, mwIndex i, mxArray* value);
bool mxIsStruct(const mxArray* pa);
int mxGetNumberOfFields(const mxArray* pa);
const char* mxGetFieldNameByNumber(const mxArray* pa, int field);
mxArray* mxGetFieldByNumber(const mxArray* pa, mwIndex i, int field);
/* Arrays created through this library and not yet destroyed. */
size_t stand_in_live_arrays(void);

#ifdef __cplusplus
}

/* mexErrMsgTxt ends the call by throwing this, as a C++ host unwinds. */
struct stand_in_mex_error : std::runtime_error {
    explicit stand_in_mex_error(const char* text);
    ~stand_in_mex_error() override;
};
#endif

#endif
