// sorvane_measured through a test host: a table of calls, the fields a
// call returns, and the same fields from measured_rates called on the
// call's data laid out by hand, which the plug-in must return bit for bit.
#pragma once

#include "core/dimensions.h"
#include "kernels/measured/measured_call.h"
#include "tests/support/fixtures.h"
#include "tests/support/host_calls.h"
#include "tests/support/problems.h"
#include "tests/support/reference_rates.h"

#include <cmath>
#include <string>
#include <vector>

// A call of sorvane_measured: its samples (M rows of n), 1-based sent, the
// candidates, Ns, and the channel and noise where given (rows of the host's
// matrices), priors, s (0 to optimise) and batches.
struct measured_case {
    rows_list Y;
    std::vector<double> sent;
    rows_list X;
    int Ns;
    rows_list H;
    rows_list Sigma;
    std::vector<double> probs;
    double s;
    int batches;
};

// The call's fields as the plug-in returns them: the rates, per_bit, then
// channel and noise as (real, imaginary) pairs in column-major order, s and
// samples, then with batches the standard errors.
inline std::vector<double> call_measured(mex_function f, const measured_case& c, std::string& error)
{
    const mx_ptr Y = complex_matrix(c.Y), sent = real_row(c.sent), X = complex_matrix(c.X), Ns = real_scalar(c.Ns);
    std::vector<mx_ptr> owned;
    std::vector<const mxArray*> args = {Y.get(), sent.get(), X.get(), Ns.get()};
    const auto option = [&](const char* name, mx_ptr value) {
        owned.push_back(char_row(name));
        args.push_back(owned.back().get());
        owned.push_back(std::move(value));
        args.push_back(owned.back().get());
    };
    if (!c.H.empty())
        option("channel", complex_matrix(c.H));
    if (!c.Sigma.empty())
        option("noise", complex_matrix(c.Sigma));
    if (!c.probs.empty())
        option("probs", real_row(c.probs));
    option("s", c.s > 0 ? real_scalar(c.s) : char_row("optimise"));
    if (c.batches > 0)
        option("batches", real_scalar(c.batches));
    mxArray* plhs[1] = {nullptr};
    std::vector<double> v;
    try {
        f(1, plhs, static_cast<int>(args.size()), args.data());
    } catch (const stand_in_mex_error& e) {
        error = e.what();
        return v;
    }
    for (int f = 0; f < mxGetNumberOfFields(plhs[0]); ++f) {
        const mxArray* a = mxGetFieldByNumber(plhs[0], 0, f);
        for (std::size_t e = 0; e < mxGetNumberOfElements(a); ++e) {
            v.push_back(mxGetPr(a)[e]);
            if (mxIsComplex(a))
                v.push_back(mxGetPi(a)[e]);
        }
    }
    mxDestroyArray(plhs[0]);
    return v;
}

// The same fields from measured_rates called on the call's data laid out
// by hand: the used rows of each sample together, 0-based sent, the leading
// blocks of the channel and noise in row order.
inline std::vector<double> direct_measured(const measured_case& c)
{
    const int M = static_cast<int>(c.Y.size()), n = static_cast<int>(c.Y[0].size());
    const int N = static_cast<int>(c.H.empty() ? c.X[0].size() : c.H[0].size());
    const entry_dimensions d = derive_entry_dimensions(M, N, static_cast<int>(c.X.size()), c.Ns);
    const kernel_dims k = {c.Ns, d.Nr, d.T, d.bits};
    const used_dimensions u = derive_used_dimensions(k);
    std::vector<std::complex<double>> y, H, Sigma, H_out(u.Mp * u.Np), Sigma_out(u.Mp * u.Mp);
    for (int j = 0; j < n; ++j)
        for (int r = 0; r < u.Mp; ++r)
            y.push_back(c.Y[r][j]);
    std::vector<int> sent;
    for (double v : c.sent)
        sent.push_back(static_cast<int>(v) - 1);
    for (int r = 0; r < u.Mp && !c.H.empty(); ++r)
        for (int q = 0; q < u.Np; ++q)
            H.push_back(c.H[r][q]);
    for (int r = 0; r < u.Mp && !c.Sigma.empty(); ++r)
        for (int q = 0; q < u.Mp; ++q)
            Sigma.push_back(c.Sigma[r][q]);
    complex_rows X;
    rows_list x;
    for (int i = 0; i < u.L; ++i)
        x.push_back({c.X[i].begin(), c.X[i].begin() + u.Np});
    fill_rows(X, x);
    std::vector<double> probs = c.probs.empty() ? std::vector<double>(u.L, 1.0 / u.L) : c.probs;
    std::vector<int> labels(u.L);
    for (int i = 0; i < u.L; ++i)
        labels[i] = i;
    const measured_problem p = {y.data(), sent.data(), n, X.get(), k, probs.data(), labels.data(),
                                H.empty() ? nullptr : H.data(), Sigma.empty() ? noise_model::full : noise_model::given,
                                Sigma.empty() ? nullptr : Sigma.data(), c.s > 0 ? c.s : 1.0, c.s <= 0, c.batches,
                                {true, true, false}};
    std::vector<double> per_bit(u.m);
    measured_outcome o;
    o.rates.per_bit = per_bit.data();
    o.channel = H_out.data();
    o.noise = Sigma_out.data();
    measured_rates(p, o);
    std::vector<double> v = {o.rates.mi, o.rates.gmi};
    v.insert(v.end(), per_bit.begin(), per_bit.end());
    v.push_back(o.rates.ngmi);
    for (const auto* m : {&H_out, &Sigma_out}) {
        const int cols = m == &H_out ? u.Np : u.Mp;
        for (int q = 0; q < cols; ++q)
            for (int r = 0; r < u.Mp; ++r) {
                v.push_back((*m)[r * cols + q].real());
                v.push_back((*m)[r * cols + q].imag());
            }
    }
    v.push_back(o.s);
    v.push_back(n);
    if (c.batches > 0)
        v.insert(v.end(), {o.rates.mi_se, o.rates.gmi_se, o.rates.ngmi_se});
    return v;
}

inline std::vector<measured_case> measured_cases()
{
    // 16-QAM over 2 x 2 from 40 samples and QPSK over one antenna, the
    // samples noisy points of a fixed channel; a third receive row that
    // takes no part (N = 2, Ns = 1: M' = 2 of M = 3).
    const rows_list h22 = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}};
    std::vector<cplx> q16 = unit_qam(16), q4 = unit_qam(4);
    rows_list X16, X4;
    for (cplx a : q16)
        for (cplx b : q16)
            X16.push_back({a, b});
    for (cplx a : q4)
        X4.push_back({a});
    rows_list X4x2;
    for (cplx a : q4)
        for (cplx b : q4)
            X4x2.push_back({a, b});
    const auto noisy = [](const rows_list& H, const rows_list& X, const std::vector<double>& sent, int rows) {
        rows_list Y(rows);
        for (std::size_t k = 0; k < sent.size(); ++k)
            for (int r = 0; r < rows; ++r) {
                cplx v(0.05 * std::sin(3.0 * k + r), 0.05 * std::cos(5.0 * k - r));
                for (std::size_t q = 0; r < static_cast<int>(H.size()) && q < H[r].size(); ++q)
                    v += H[r][q] * X[static_cast<std::size_t>(sent[k]) - 1][q];
                Y[r].push_back(v);
            }
        return Y;
    };
    std::vector<double> s256, s4, s16;
    for (int k = 0; k < 40; ++k) {
        s256.push_back(1 + (k * 97) % 256);
        s4.push_back(1 + (k * 3) % 4);
        s16.push_back(1 + (k * 7) % 16);
    }
    const rows_list sigma3 = {{{2, 0}, {0.3, -0.4}, {9, 9}}, {{0.3, 0.4}, {1.5, 0}, {9, 9}}, {{9, 9}, {9, 9}, {9, 9}}};
    const rows_list h32 = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}, {{7, 7}, {7, 7}}};
    std::vector<double> p4 = {0.4, 0.3, 0.2, 0.1};
    return {
        {noisy(h22, X16, s256, 2), s256, X16, 2, {}, {}, {}, 1.0, 4},
        {noisy(h22, X16, s256, 2), s256, X16, 2, h22, {}, {}, 0.0, 0},
        {noisy({{{0.9, 0.3}}}, X4, s4, 1), s4, X4, 1, {}, {}, p4, 2.5, 5},
        {noisy(h32, X4x2, s16, 3), s16, X4x2, 1, h32, sigma3, {}, 1.0, 2},
    };
}

