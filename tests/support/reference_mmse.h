// The plain MMSE kernel on host-style inputs, and a call of sorvane_mmse
// that reads both outputs: what a plug-in call with the same arguments must
// return bit for bit, under the same seeded rand().
#pragma once

#include "core/dimensions.h"
#include "kernels/mmse/mmse_plain.h"
#include "tests/support/fixtures.h"
#include "tests/support/host_calls.h"

#include <cstdlib>
#include <cstring>

struct mmse_outcome {
    bool ok = false;
    std::string error;
    std::string out;                      // what the call wrote to standard output
    double mi = 0.0;
    bool mi_real_1x1 = false;
    int outputs = 0;                      // the outputs made
    std::size_t rows = 0, cols = 0;       // E's shape
    bool E_complex = false;
    std::vector<std::complex<double>> E;  // row major: E(a, b) at a*cols + b
};

// mmse_plain after srand(seed); E read from the kernel's row-major array.
inline mmse_outcome plain_mmse(const rows_list& h, const rows_list& x, double noise_power, int Ns, int sim_num,
                               unsigned seed)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const entry_dimensions d = derive_entry_dimensions(static_cast<int>(h.size()), static_cast<int>(h[0].size()),
                                                       static_cast<int>(x.size()), Ns);
    const int Np = Ns * d.T;
    mmse_outcome r;
    r.E.resize(static_cast<std::size_t>(Np) * Np);
    std::srand(seed);
    r.mi = mmse_plain(H.get(), X.get(), noise_power, sim_num, {Ns, d.Nr, d.T, d.bits}, r.E.data());
    r.ok = r.mi_real_1x1 = r.E_complex = true;
    r.outputs = 2;
    r.rows = r.cols = static_cast<std::size_t>(Np);
    return r;
}

// Calls f as the host would with nlhs outputs, reading E from its
// column-major host array, and disposes of the outputs.
inline mmse_outcome call_mmse(mex_function f, int nlhs, const std::vector<const mxArray*>& args)
{
    mmse_outcome r;
    call_as_host(r, f, nlhs, args, [&](mxArray* const* plhs) {
        for (int k = 0; k < 4; ++k)
            r.outputs += plhs[k] != nullptr;
        if (plhs[0] != nullptr) {
            r.mi_real_1x1 = is_real_1x1(plhs[0]);
            r.mi = mxGetPr(plhs[0])[0];
        }
        if (plhs[1] == nullptr)
            return;
        r.rows = mxGetM(plhs[1]);
        r.cols = mxGetN(plhs[1]);
        r.E_complex = mxIsDouble(plhs[1]) && mxIsComplex(plhs[1]);
        r.E.resize(r.rows * r.cols);
        for (std::size_t a = 0; a < r.rows; ++a)
            for (std::size_t b = 0; b < r.cols; ++b)
                r.E[a * r.cols + b] = {mxGetPr(plhs[1])[a + b * r.rows],
                                       r.E_complex ? mxGetPi(plhs[1])[a + b * r.rows] : 0.0};
    });
    return r;
}

// The same bits: mi, and with two outputs E's shape and every part.
inline bool same_mmse(const mmse_outcome& got, const mmse_outcome& expected, bool with_E)
{
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!got.ok || !got.mi_real_1x1 || !same(got.mi, expected.mi))
        return false;
    if (!with_E)
        return got.outputs == 1;
    if (got.outputs != 2 || !got.E_complex || got.rows != expected.rows || got.cols != expected.cols)
        return false;
    for (std::size_t c = 0; c < got.E.size(); ++c)
        if (!same(got.E[c].real(), expected.E[c].real()) || !same(got.E[c].imag(), expected.E[c].imag()))
            return false;
    return true;
}
