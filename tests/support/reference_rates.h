// sorvane_rates through a test host: a call that collects the struct's
// fields, and the plain rates kernel on host-style inputs, whose fields a
// call with the same arguments must return bit for bit under the same
// seeded rand().
#pragma once

#include "core/dimensions.h"
#include "kernels/rates/rates_plain.h"
#include "tests/support/fixtures.h"
#include "tests/support/host_calls.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// An option's name, a char row.
inline mx_ptr char_row(const char* text) { return mx_ptr(mxCreateString(text)); }

// The struct's fields in their order, each as its elements; `shapes_ok`
// where the output is a 1 x 1 struct of real double rows.
struct rates_outcome {
    bool ok = false;
    std::string error;
    bool shapes_ok = false;
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
};

inline rates_outcome call_rates(mex_function f, const std::vector<const mxArray*>& args)
{
    rates_outcome r;
    mxArray* plhs[1] = {nullptr};
    std::vector<const mxArray*> prhs = args;
    try {
        f(1, plhs, static_cast<int>(prhs.size()), prhs.data());
        r.ok = true;
    } catch (const stand_in_mex_error& e) {
        r.error = e.what();
    }
    const mxArray* s = plhs[0];
    if (s == nullptr)
        return r;
    r.shapes_ok = mxIsStruct(s) && mxGetM(s) == 1 && mxGetN(s) == 1;
    for (int k = 0; r.shapes_ok && k < mxGetNumberOfFields(s); ++k) {
        const mxArray* v = mxGetFieldByNumber(s, 0, k);
        r.shapes_ok = v != nullptr && mxIsDouble(v) && !mxIsComplex(v) && mxGetM(v) == 1;
        if (r.shapes_ok) {
            r.names.push_back(mxGetFieldNameByNumber(s, k));
            r.values.emplace_back(mxGetPr(v), mxGetPr(v) + mxGetNumberOfElements(v));
        }
    }
    mxDestroyArray(plhs[0]);
    return r;
}

// The fields that a call with these options returns, from rates_plain:
// the rates asked for in the order mi, gmi, per_bit, ngmi, bound, entropy,
// then with batches mi_se, gmi_se, ngmi_se. probs empty: uniform; labels
// empty: candidate i carries label i.
inline rates_outcome plain_rates(const rows_list& h, const rows_list& x, double noise_power, int Ns,
                                 std::vector<double> probs, std::vector<int> labels, rate_noise noise,
                                 rate_choice c, unsigned seed)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const entry_dimensions d = derive_entry_dimensions(static_cast<int>(h.size()), static_cast<int>(h[0].size()),
                                                       static_cast<int>(x.size()), Ns);
    const int m = Ns * d.T * d.bits;
    const int L = candidate_count(m);
    for (int i = static_cast<int>(labels.size()); i < L; ++i)
        labels.push_back(i);
    if (probs.empty())
        probs.assign(L, 1.0 / L);
    std::vector<double> per_bit(m);
    rates_result out;
    out.per_bit = per_bit.data();
    std::srand(seed);
    rates_plain(H.get(), X.get(), noise_power, {Ns, d.Nr, d.T, d.bits}, {probs.data(), labels.data(), noise, c}, out);

    rates_outcome r;
    r.ok = true;
    r.shapes_ok = true;
    const bool se = noise.batches > 0;
    const auto add = [&](bool wanted, const char* name, std::vector<double> v) {
        if (wanted) {
            r.names.push_back(name);
            r.values.push_back(v);
        }
    };
    add(c.mi, "mi", {out.mi});
    add(c.gmi, "gmi", {out.gmi});
    add(c.gmi, "per_bit", per_bit);
    add(c.gmi, "ngmi", {out.ngmi});
    add(c.bound, "bound", {out.bound});
    add(true, "entropy", {out.entropy});
    add(c.mi && se, "mi_se", {out.mi_se});
    add(c.gmi && se, "gmi_se", {out.gmi_se});
    add(c.gmi && se, "ngmi_se", {out.ngmi_se});
    return r;
}

// The same names and the same bits in every field.
inline bool same_rates(const rates_outcome& a, const rates_outcome& b)
{
    if (!a.ok || !b.ok || !a.shapes_ok || !b.shapes_ok || a.names != b.names || a.values.size() != b.values.size())
        return false;
    for (std::size_t f = 0; f < a.values.size(); ++f) {
        if (a.values[f].size() != b.values[f].size())
            return false;
        for (std::size_t k = 0; k < a.values[f].size(); ++k)
            if (std::memcmp(&a.values[f][k], &b.values[f][k], sizeof(double)) != 0)
                return false;
    }
    return true;
}
