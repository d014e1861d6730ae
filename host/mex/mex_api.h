/* The part of the MEX host interface that the plug-ins call: libmx for
 * arrays (numeric, char, cell and struct), libmex for the error report. The declarations follow the host's C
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
typedef size_t mwIndex;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The large-array entries of the functions with an mwSize or mwIndex
 * parameter: on Windows the host exports each under its own name; on Linux
 * linking against libmx binds the reference to the symbol version v7.3. */
#if defined(_WIN32)
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_730
#define mxCreateStructMatrix mxCreateStructMatrix_730
#define mxSetFieldByNumber mxSetFieldByNumber_730
#define mxGetCell mxGetCell_730
#define mxGetString mxGetString_730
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

/* Char arrays: mxGetString copies the characters of a char array and a
 * terminating 0 into buf (buflen bytes), returning 0, or 1 where pa is no
 * char array or buf is too short (buf then holds what fits in MATLAB and
 * nothing written in Octave: callers read a whole row). */
bool mxIsChar(const mxArray* pa);
int mxGetString(const mxArray* pa, char* buf, mwSize buflen);
/* Cell arrays: element i (column-major) of a cell array. */
bool mxIsCell(const mxArray* pa);
mxArray* mxGetCell(const mxArray* pa, mwIndex i);
/* Struct arrays: an m x n struct of the given field names, each field
 * empty, and field `field` of element i set to value, which the struct then
 * owns. */
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames);
void mxSetFieldByNumber(mxArray* pa, mwIndex i, int field, mxArray* value);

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
