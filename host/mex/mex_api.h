/* The part of the MEX host interface that the plug-ins call: libmx for
 * arrays, libmex for the error report. The declarations follow the host's C
 * API (C linkage, separate storage of real and imaginary parts). Building for
 * GNU Octave, or with MATLAB's own mex command, the host's installed header
 * takes their place. */
#ifndef SORVANE_MEX_API_H
#define SORVANE_MEX_API_H

#if defined(SORVANE_HOST_OCTAVE) || defined(SORVANE_HOST_MATLAB)

#include <mex.h>

#else

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The large-array entry of mxCreateDoubleMatrix: on Windows the host exports
 * it under its own name; on Linux linking against libmx binds the reference
 * to the symbol version v7.3. */
#if defined(_WIN32)
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_730
#endif

bool mxIsComplex(const mxArray* pa);
bool mxIsDouble(const mxArray* pa);
bool mxIsSparse(const mxArray* pa);
double* mxGetPr(const mxArray* pa);
double* mxGetPi(const mxArray* pa);
size_t mxGetM(const mxArray* pa);
size_t mxGetN(const mxArray* pa);
size_t mxGetNumberOfElements(const mxArray* pa);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
bool mxIsNaN(double value);

void mexErrMsgTxt(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* SORVANE_HOST_OCTAVE */

#if defined(_WIN32)
#define SORVANE_MEX_EXPORT __declspec(dllexport)
#else
#define SORVANE_MEX_EXPORT __attribute__((visibility("default")))
#endif

#endif /* SORVANE_MEX_API_H */
