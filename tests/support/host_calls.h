// A test host over the stand-in libmx and libmex: owners and builders of
// input arrays, and a call of a mexFunction that collects what the caller
// would see.
#pragma once

#include "host/mex/stand_in/stand_in_host.h"
#include "tests/support/stdout_capture.h"

#include <complex>
#include <memory>
#include <string>
#include <vector>

struct mx_deleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using mx_ptr = std::unique_ptr<mxArray, mx_deleter>;

// A complex double matrix from its rows, stored column-major.
inline mx_ptr complex_matrix(const std::vector<std::vector<std::complex<double>>>& rows, std::size_t cols_if_empty = 0)
{
    const std::size_t m = rows.size();
    const std::size_t n = m == 0 ? cols_if_empty : rows[0].size();
    mx_ptr a(mxCreateDoubleMatrix(m, n, mxCOMPLEX));
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t j = 0; j < m; ++j) {
            mxGetPr(a.get())[j + c * m] = rows[j][c].real();
            mxGetPi(a.get())[j + c * m] = rows[j][c].imag();
        }
    return a;
}

inline mx_ptr real_row(const std::vector<double>& values)
{
    mx_ptr a(mxCreateDoubleMatrix(1, values.size(), mxREAL));
    for (std::size_t k = 0; k < values.size(); ++k)
        mxGetPr(a.get())[k] = values[k];
    return a;
}

inline mx_ptr real_scalar(double value) { return real_row({value}); }

inline mx_ptr complex_scalar(double re, double im)
{
    mx_ptr a(mxCreateDoubleMatrix(1, 1, mxCOMPLEX));
    mxGetPr(a.get())[0] = re;
    mxGetPi(a.get())[0] = im;
    return a;
}


using mex_function = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

struct host_result {
    bool ok = false;
    std::string error;        // the text handed to mexErrMsgTxt
    std::string out;          // what the call wrote to standard output
    double value = 0.0;
    bool real_1x1 = false;    // the output is a real 1 x 1 double
    std::vector<double> second;   // the second output's elements, if one was made
    bool second_real_row = false; // the second output is a real 1 x n double
};

// Calls f as the host would with nlhs outputs: whether it returned, the
// text it ended with and what it wrote to standard output go to r, then
// read(plhs) reads the outputs, which are disposed of afterwards, also when
// the call ended through the error report.
template <class Result, class Read>
void call_as_host(Result& r, mex_function f, int nlhs, const std::vector<const mxArray*>& args, Read&& read)
{
    mxArray* plhs[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<const mxArray*> prhs = args;
    stdout_capture capture;
    try {
        f(nlhs, plhs, static_cast<int>(prhs.size()), prhs.data());
        r.ok = true;
    } catch (const stand_in_mex_error& e) {
        r.error = e.what();
    }
    r.out = capture.finish();
    read(plhs);
    for (mxArray* a : plhs)
        if (a != nullptr)
            mxDestroyArray(a);
}

// The first output a real 1 x 1 double.
inline bool is_real_1x1(const mxArray* a)
{
    return !mxIsComplex(a) && mxIsDouble(a) && mxGetM(a) == 1 && mxGetN(a) == 1;
}

// Calls f as the host would, reading a scalar first and a real row second output.
inline host_result call_host(mex_function f, int nlhs, const std::vector<const mxArray*>& args)
{
    host_result r;
    call_as_host(r, f, nlhs, args, [&](mxArray* const* plhs) {
        if (plhs[0] != nullptr) {
            r.real_1x1 = is_real_1x1(plhs[0]);
            r.value = mxGetPr(plhs[0])[0];
        }
        if (plhs[1] != nullptr) {
            r.second_real_row = !mxIsComplex(plhs[1]) && mxIsDouble(plhs[1]) && mxGetM(plhs[1]) == 1;
            r.second.assign(mxGetPr(plhs[1]), mxGetPr(plhs[1]) + mxGetNumberOfElements(plhs[1]));
        }
    });
    return r;
}

