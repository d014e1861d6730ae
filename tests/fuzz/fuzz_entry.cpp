// Coverage-guided fuzzing of one plug-in's entry point (libFuzzer, under
// AddressSanitizer and UndefinedBehaviorSanitizer). The target loads the
// built plug-in into the stand-in host and turns each input's bytes into one
// call: the numbers of inputs and outputs, and for each input its class,
// complexity, sparsity, shape and values, with NaN, infinities, -0,
// subnormals and huge values likely. Every call must either return what the
// plug-in's row promises or be refused with a message through the host's
// error report; no other exception may reach the host, every array the call
// created must be gone once the host has destroyed its inputs and outputs,
// and the inputs must be as they were. Name-value options are drawn from the
// plug-in's names (in any case, misspelt, too long) and values of every kind
// an option takes: counts, priors, labels, texts, cells of rate names and
// matrices. The plug-in is chosen at build time
// (FUZZ_PLUGIN); a plug-in is one row of the table below.
#include "host/mex/stand_in/stand_in_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// What an input position of a plug-in takes, and so which shapes and values
// are typical for it.
enum class kind { matrix, scalar, draws, vector, name, option, indices };

// Shapes a host may report for arrays it could hold in memory, which the
// plug-in must refuse before it reads any element: none, only a row count of
// 2^31 or more, also a column count or a product of 2^31 or more, or any
// shape at all (an input of which only the first element is read).
enum class huge { none, rows, rows_or_cols, any };

struct slot {
    kind k;
    std::size_t max_rows;
    std::size_t max_cols;
    huge fake;
    bool pow2_rows;   // a typical row count is a power of two (candidate lists)
};

using mex_function = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// What an accepted call returns: one real double scalar, nothing, the
// struct of rates (real double fields, per_bit a row, the others scalars),
// a real double scalar and, asked for, a square complex double matrix, or
// the struct of the measured rates.
enum class result { scalar, none, rates, scalar_and_square, measured };

struct plugin_row {
    const char* name;          // build/<name>.mexa64
    std::vector<slot> slots;   // every input it reads, in order
    std::size_t min_inputs;    // the inputs after these are optional
    int nlhs;                  // the outputs of a valid call
    result returns;
    int max_nlhs;              // optional outputs up to this many: real double arrays but
                               // for scalar_and_square
};

// Sizes stay small so that one call is fast: K <= 64 candidate rows gives
// L <= 64 candidates, M' <= 6 used receive dimensions, and sim_num is
// brought below draws_cap. The kernels cost O(L^2 M') per draw. The bound
// takes up to K = 256, where L^2 exponentials are enough for the kernels to
// take the vector exp (simd/dispatch/simd_path.cpp).
constexpr double draws_cap = 16;
const slot chnl_eq = {kind::matrix, 6, 4, huge::rows_or_cols, false};
// The rule's Q^(2M') nodes: M' <= 3 and the counts of options below
// option_count_cap keep them at most 4^6.
const slot chnl_eq_rates = {kind::matrix, 3, 4, huge::rows_or_cols, false};
constexpr double option_count_cap = 4;
const slot name = {kind::name, 1, 1, huge::none, false};
const slot option = {kind::option, 1, 64, huge::any, false};
const slot sym_mod_mat = {kind::matrix, 64, 5, huge::rows, true};
const slot sym_mod_mat_bound = {kind::matrix, 256, 5, huge::rows, true};
const slot real_scalar = {kind::scalar, 3, 3, huge::any, false};
const slot sim_num = {kind::draws, 3, 3, huge::any, false};
const slot labels = {kind::vector, 1, 64, huge::none, false};
// The measured samples: M <= 4 rows of at most 16 samples, and their sent
// indices, 1 to 16 mostly.
const slot samples = {kind::matrix, 4, 16, huge::rows_or_cols, false};
const slot sent = {kind::indices, 1, 16, huge::none, false};

const plugin_row plugins[] = {
    {"sorvane", {chnl_eq, sym_mod_mat, real_scalar, real_scalar, sim_num}, 5, 1, result::scalar, 1},
    {"sorvane_floor", {chnl_eq, sym_mod_mat_bound, real_scalar, real_scalar}, 4, 1, result::scalar, 1},
    {"sorvane_seed", {real_scalar}, 1, 0, result::none, 0},
    // sorvane's inputs and optional labels; an optional per-bit output.
    {"sorvane_gmi", {chnl_eq, sym_mod_mat, real_scalar, real_scalar, sim_num, labels}, 5, 1, result::scalar, 2},
    // sorvane_floor's inputs and up to four name-value pairs.
    {"sorvane_rates", {chnl_eq_rates, sym_mod_mat, real_scalar, real_scalar, name, option, name, option, name, option,
                       name, option}, 4, 1, result::rates, 1},
    // sorvane's inputs; mi and E.
    {"sorvane_mmse", {chnl_eq, sym_mod_mat, real_scalar, real_scalar, sim_num}, 5, 2, result::scalar_and_square, 2},
    // Y, sent, sym_mod_mat, Ns and up to four name-value pairs.
    {"sorvane_measured", {samples, sent, sym_mod_mat, real_scalar, name, option, name, option, name, option, name,
                          option}, 4, 1, result::measured, 1},
};
// Inputs beyond a plug-in's last position.
const slot extra = real_scalar;

// The call's bytes, read front to back; past the end every byte is 0.
class byte_source {
public:
    byte_source(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    unsigned byte() { return p_ < end_ ? *p_++ : 0u; }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

double from_bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

const double specials[] = {
    0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.0, -3.0,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    from_bits(0x7ff0000000000001ull), from_bits(0x7ff8dead00000000ull),
    HUGE_VAL, -HUGE_VAL,
    std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    from_bits(0x000fffffffffffffull), 0x1p-1060,
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    1e300, -1e300, 1e-300, 1e154, 0x1p511, 0x1p-537,
    2147483647.0, 2147483648.0, -2147483648.0, 2147483647.5,
    4294967295.0, 4294967296.0, 4294967295.5, 0x1p53, 0x1p63, 0x1p64,
    0.9999999999999999, 1.0000000000000002, 0.1, 0.4, 1.5, 2.5, 0.7071067811865476, 1e-3,
};
constexpr unsigned special_count = sizeof specials / sizeof specials[0];

// One double: a special value, a small integer or fraction, a power of two
// over the whole exponent range (subnormals included), any bit pattern, or
// an ordinary value of moderate size.
double value(byte_source& in)
{
    const unsigned sel = in.byte();
    if (sel < 64)
        return specials[in.byte() % special_count];
    if (sel < 128)
        return static_cast<double>(static_cast<std::int8_t>(in.byte()));
    if (sel < 160)
        return static_cast<double>(static_cast<std::int8_t>(in.byte())) / 16.0;
    if (sel < 192) {
        const unsigned e = in.byte() | (in.byte() << 8);
        return std::ldexp(e & 0x8000u ? -1.0 : 1.0, static_cast<int>(e % 2098u) - 1074);
    }
    if (sel < 224)
        return from_bits(in.u64());
    const double mantissa = 1.0 + in.byte() / 256.0;
    const int exponent = static_cast<int>(in.byte() % 17u) - 8;
    return std::ldexp(sel & 1u ? -mantissa : mantissa, exponent);
}

std::size_t fake_dimension(byte_source& in)
{
    static const std::size_t sizes[] = {std::size_t(1) << 31, (std::size_t(1) << 31) + 1,
                                        (std::size_t(1) << 32) - 1, std::size_t(1) << 32,
                                        std::size_t(1) << 40};
    return sizes[in.byte() % 5];
}

// The shape a host reports in place of the allocated one, or false.
bool fake_shape(const slot& s, byte_source& in, std::size_t& m, std::size_t& n)
{
    const unsigned how = in.byte();
    switch (s.fake) {
    case huge::none:
        return false;
    case huge::rows:
        m = fake_dimension(in);
        return true;
    case huge::rows_or_cols:
        if (how % 3 == 0)
            m = fake_dimension(in);
        else if (how % 3 == 1)
            n = fake_dimension(in);
        else {
            // Each below 2^31, the product not.
            static const std::size_t pairs[][2] = {{std::size_t(1) << 16, std::size_t(1) << 15},
                                                   {(std::size_t(1) << 31) - 1, 2},
                                                   {46341, 46341}};
            const unsigned p = in.byte() % 3;
            m = pairs[p][0];
            n = pairs[p][1];
        }
        return true;
    case huge::any:
        // At most one dimension huge, so that the element count a host
        // reports stays representable.
        m = how % 3 == 0 ? fake_dimension(in) : 1 + in.byte() % 4;
        n = how % 3 == 1 ? fake_dimension(in) : 1 + in.byte() % 4;
        return true;
    }
    return false;
}

// The element count each input was allocated with, whatever shape it reports.
std::vector<std::size_t> stored_counts;

mxArray* make_input(const slot& s, byte_source& in, std::size_t& last_cols);

const char* const option_names[] = {"draws", "quadrature", "probs", "labels", "batches", "rates",
                                    "Draws", "QUADRATURE", "Probs", "rate", "",
                                    "probsprobsprobsprobsprobsprobsprobsprobsprobs",
                                    "channel", "noise", "s", "nonfinite", "Noise", "S"};
constexpr unsigned option_name_count = sizeof option_names / sizeof option_names[0];
// The texts an option takes: rate names, and the measured rates' choices.
const char* const rate_names[] = {"mi", "gmi", "bound", "MI", "Bound", "floor", "", "bounds",
                                  "full", "diagonal", "Scalar", "optimise", "optimize", "exclude", "refuse",
                                  "fulll"};
constexpr unsigned rate_name_count = sizeof rate_names / sizeof rate_names[0];

mxArray* text(const char* t)
{
    stored_counts.push_back(0);
    return mxCreateString(t);
}

// A name position: one of the names (or a near miss) mostly, else any input.
mxArray* make_name(byte_source& in, std::size_t& last_cols)
{
    const unsigned b = in.byte();
    if (b < 224)
        return text(option_names[b % option_name_count]);
    return make_input(real_scalar, in, last_cols);
}

// Priors: 1/n for each of n = 2^k elements (a sum of exactly 1) as a row or
// a column, with an element replaced by any value at times.
mxArray* make_probs(byte_source& in)
{
    const unsigned b = in.byte();
    const std::size_t n = std::size_t(1) << (b % 7);
    mxArray* a = (b & 8u) != 0 ? mxCreateDoubleMatrix(n, 1, mxREAL) : mxCreateDoubleMatrix(1, n, mxREAL);
    double* p = mxGetPr(a);
    for (std::size_t k = 0; k < n; ++k)
        p[k] = 1.0 / static_cast<double>(n);
    if ((b & 16u) != 0)
        p[in.byte() % n] = value(in);
    stored_counts.push_back(n);
    return a;
}

// A cell of up to three entries: rate names mostly.
mxArray* make_cell(byte_source& in)
{
    const unsigned b = in.byte();
    const std::size_t n = b % 4;
    mxArray* a = mxCreateCellMatrix(1, n);
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned e = in.byte();
        mxSetCell(a, k, e < 224 ? mxCreateString(rate_names[e % rate_name_count]) : mxCreateDoubleMatrix(1, 1, mxREAL));
    }
    stored_counts.push_back(0);
    return a;
}

// A first element that draws, quadrature or batches would accept is
// brought below option_count_cap (fractional parts kept): only the time of
// a call depends on it. The rule's node cap is left to the Octave tests: a Q
// above it on M' <= 3 dimensions would be below it, and slow, on fewer.
mxArray* capped(mxArray* a)
{
    double* v = mxGetPr(a);
    if (stored_counts.back() > 0 && v != nullptr && std::isfinite(v[0]) && v[0] > option_count_cap &&
        v[0] < 2147483648.0)
        v[0] = std::fmod(v[0], option_count_cap + 1);
    return a;
}

// A value position: a count, priors, labels, a text, a cell, a matrix (a
// channel or a noise covariance), or any input. Any one-element priors or
// labels may be read as a count by the option name before it, so they are
// capped as counts are.
mxArray* make_option(byte_source& in, std::size_t& last_cols)
{
    const unsigned b = in.byte();
    switch (b % 10) {
    case 0:
    case 1:
        return capped(make_input(sim_num, in, last_cols));
    case 2:
    case 3: {
        mxArray* a = b % 8 == 2 ? make_probs(in) : make_input(labels, in, last_cols);
        return stored_counts.back() == 1 ? capped(a) : a;
    }
    case 4:
        return text(rate_names[in.byte() % rate_name_count]);
    case 5:
        return make_cell(in);
    case 8:
    case 9: {
        std::size_t cols = 0;
        return make_input(chnl_eq, in, cols);
    }
    default:
        return capped(make_input(real_scalar, in, last_cols));
    }
}

mxArray* make_input(const slot& s, byte_source& in, std::size_t& last_cols)
{
    if (s.k == kind::name)
        return make_name(in, last_cols);
    if (s.k == kind::option)
        return make_option(in, last_cols);
    const unsigned h0 = in.byte();
    const unsigned h1 = in.byte();
    const mxClassID classid = h0 % 16 < 14 ? mxDOUBLE_CLASS : h0 % 16 == 14 ? mxSINGLE_CLASS : mxINT32_CLASS;
    bool complex = s.k == kind::matrix;
    if ((h0 / 16) % 8 == 7)
        complex = !complex;
    const bool sparse = h1 >= 240 && classid == mxDOUBLE_CLASS;

    std::size_t m = 1, n = 1;
    bool usual_vector = false;
    bool fake = false;
    std::size_t fake_m = 0, fake_n = 0;
    switch (h1 % 16) {
    case 0:   // empty
        m = h1 & 16u ? 0 : in.byte() % (s.max_rows + 1);
        n = h1 & 16u ? in.byte() % (s.max_cols + 1) : 0;
        break;
    case 1:
        if (s.fake != huge::none) {
            m = s.k == kind::matrix ? 1 + in.byte() % s.max_rows : 1;
            n = s.k == kind::matrix ? 1 + in.byte() % s.max_cols : 1;
            fake_m = m;
            fake_n = n;
            fake = fake_shape(s, in, fake_m, fake_n);
            break;
        }
        [[fallthrough]];
    case 2:
    case 3:   // any small shape
        m = in.byte() % (s.max_rows + 1);
        n = in.byte() % (s.max_cols + 1);
        break;
    default:  // the shape the position usually has
        if (s.k == kind::matrix) {
            const unsigned r = in.byte();
            m = s.pow2_rows ? std::min<std::size_t>(std::size_t(1) << (r % 9), s.max_rows) : 1 + r % s.max_rows;
            const unsigned c = in.byte();
            n = c < 192 && last_cols > 0 ? last_cols : 1 + c % s.max_cols;
        } else if (s.k == kind::vector) {
            m = 1;
            n = std::min<std::size_t>(std::size_t(1) << (in.byte() % 9), s.max_cols);
            usual_vector = true;
        } else if (s.k == kind::indices) {
            // One for each sample of the matrix before.
            m = 1;
            n = last_cols > 0 ? last_cols : 1 + in.byte() % s.max_cols;
            usual_vector = true;
        }
        break;
    }
    if (s.k == kind::matrix)
        last_cols = n;
    // The candidates after the indices take their own column count.
    if (s.k == kind::indices)
        last_cols = 0;

    const std::size_t stored = m * n;
    mxArray* a = sparse ? mxCreateSparse(m, n, stored, complex ? mxCOMPLEX : mxREAL)
                        : mxCreateNumericMatrix(m, n, classid, complex ? mxCOMPLEX : mxREAL);
    double* pr = mxGetPr(a);
    double* pi = mxGetPi(a);
    if (usual_vector && s.k == kind::indices) {
        for (std::size_t k = 0; k < stored; ++k)
            pr[k] = 1.0 + in.byte() % 16;
    } else if (usual_vector) {
        // A permutation of 0 .. n-1 (a labelling of the candidates), by
        // Fisher-Yates swaps from the next bytes.
        for (std::size_t k = 0; k < stored; ++k)
            pr[k] = static_cast<double>(k);
        for (std::size_t k = stored; k > 1; --k)
            std::swap(pr[k - 1], pr[in.byte() % k]);
    } else {
        for (std::size_t k = 0; k < stored; ++k)
            pr[k] = value(in);
    }
    if (pi != nullptr)
        for (std::size_t k = 0; k < stored; ++k)
            pi[k] = value(in);
    // A count that would be accepted is brought below the cap (kept
    // fractional parts and all): only the time of a call depends on it.
    if (s.k == kind::draws && stored > 0 && std::isfinite(pr[0]) && pr[0] > draws_cap &&
        pr[0] < 2147483648.0)
        pr[0] = std::fmod(pr[0], draws_cap + 1);
    stored_counts.push_back(stored);
    if (fake) {
        mxSetM(a, fake_m);
        mxSetN(a, fake_n);
    }
    return a;
}

const plugin_row* row = nullptr;
mex_function entry = nullptr;
bool print_calls = false;

void describe(int nlhs, const std::vector<mxArray*>& inputs)
{
    std::fprintf(stderr, "%s: nlhs = %d, nrhs = %zu\n", row->name, nlhs, inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const mxArray* a = inputs[i];
        if (mxIsChar(a) || mxIsCell(a)) {
            char t[64];
            mxGetString(a, t, sizeof t);
            std::fprintf(stderr, "  input %zu: %s %zu x %zu '%s'\n", i + 1, mxIsChar(a) ? "char" : "cell", mxGetM(a),
                         mxGetN(a), mxIsChar(a) ? t : "");
            continue;
        }
        std::fprintf(stderr, "  input %zu: %s%s%s %zu x %zu", i + 1,
                     mxIsDouble(a) ? "double" : "other class", mxIsComplex(a) ? " complex" : "",
                     mxIsSparse(a) ? " sparse" : "", mxGetM(a), mxGetN(a));
        const std::size_t shown = std::min<std::size_t>(stored_counts[i], 64);
        for (std::size_t k = 0; k < shown; ++k) {
            std::fprintf(stderr, "%s%a", k == 0 ? ":" : ",", mxGetPr(a)[k]);
            if (mxIsComplex(a))
                std::fprintf(stderr, "%+ai", mxGetPi(a)[k]);
        }
        std::fprintf(stderr, "\n");
    }
}

[[noreturn]] void fail(const char* what, int nlhs, const std::vector<mxArray*>& inputs)
{
    std::fprintf(stderr, "FUZZ FAILURE: %s\n", what);
    describe(nlhs, inputs);
    std::abort();
}

bool real_double(const mxArray* a) { return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a); }

// The struct of rates: 1 x 1, its fields among the known ones in their
// order, each a real double 1 x 1 (per_bit a 1 x m row; m = 0 for a
// single candidate).
bool rates_struct(const mxArray* out)
{
    static const char* const known[] = {"mi", "gmi", "per_bit", "ngmi", "bound", "entropy", "mi_se", "gmi_se",
                                        "ngmi_se"};
    if (out == nullptr || !mxIsStruct(out) || mxGetM(out) != 1 || mxGetN(out) != 1)
        return false;
    int next = 0;
    for (int f = 0; f < mxGetNumberOfFields(out); ++f) {
        while (next < 9 && std::strcmp(known[next], mxGetFieldNameByNumber(out, f)) != 0)
            ++next;
        if (next == 9)
            return false;
        const mxArray* v = mxGetFieldByNumber(out, 0, f);
        if (!real_double(v) || mxGetM(v) != 1 || (next != 2 && mxGetN(v) != 1))
            return false;
        ++next;
    }
    return mxGetNumberOfFields(out) > 0;
}

bool complex_double(const mxArray* a) { return a != nullptr && mxIsDouble(a) && mxIsComplex(a) && !mxIsSparse(a); }

// The struct of the measured rates: 1 x 1, its fields in their order
// (mi, gmi, per_bit, ngmi, channel, noise, s, samples, then mi_se, gmi_se,
// ngmi_se or none), the rates real double scalars but per_bit (a row),
// channel and noise complex double M' x N' and M' x M', neither empty.
bool measured_struct(const mxArray* out)
{
    static const char* const known[] = {"mi", "gmi", "per_bit", "ngmi", "channel", "noise", "s", "samples",
                                        "mi_se", "gmi_se", "ngmi_se"};
    if (out == nullptr || !mxIsStruct(out) || mxGetM(out) != 1 || mxGetN(out) != 1)
        return false;
    const int count = mxGetNumberOfFields(out);
    if (count != 8 && count != 11)
        return false;
    for (int f = 0; f < count; ++f) {
        const mxArray* v = mxGetFieldByNumber(out, 0, f);
        if (std::strcmp(known[f], mxGetFieldNameByNumber(out, f)) != 0)
            return false;
        const bool matrix = f == 4 || f == 5;
        if (matrix ? !complex_double(v) || mxGetM(v) == 0 || mxGetN(v) == 0
                   : !real_double(v) || mxGetM(v) != 1 || (f != 2 && mxGetN(v) != 1))
            return false;
    }
    const mxArray* channel = mxGetFieldByNumber(out, 0, 4);
    const mxArray* noise = mxGetFieldByNumber(out, 0, 5);
    return mxGetM(noise) == mxGetN(noise) && mxGetM(noise) == mxGetM(channel);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const plugin_row& r : plugins)
        if (std::strcmp(r.name, FUZZ_PLUGIN) == 0)
            row = &r;
    const std::string path = std::string(PLUGIN_DIR) + "/" + FUZZ_PLUGIN + ".mexa64";
    void* handle = row != nullptr ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr || (entry = reinterpret_cast<mex_function>(dlsym(handle, "mexFunction"))) == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), row != nullptr ? dlerror() : "no row in the table");
        std::abort();
    }
    print_calls = std::getenv("SORVANE_FUZZ_PRINT") != nullptr;
    // The plug-ins' warnings go to standard output; libFuzzer reports on
    // standard error.
    if (!print_calls && std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    byte_source in(data, size);
    const std::size_t positions = row->slots.size();
    const unsigned b0 = in.byte();
    const std::size_t nrhs = b0 < 224 ? row->min_inputs + b0 % (positions - row->min_inputs + 1)
                                      : b0 % (positions + 3);
    const unsigned b1 = in.byte();
    const int nlhs = b1 < 224 ? row->nlhs : static_cast<int>(b1 % 4);

    std::vector<mxArray*> inputs;
    stored_counts.clear();
    std::size_t last_cols = 0;
    for (std::size_t i = 0; i < nrhs; ++i)
        inputs.push_back(make_input(i < positions ? row->slots[i] : extra, in, last_cols));
    const std::size_t live_with_inputs = stand_in_live_arrays();
    if (print_calls)
        describe(nlhs, inputs);

    // The inputs are the caller's: the call must leave every element as it was.
    std::vector<double> before;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (stored_counts[i] == 0)
            continue;
        before.insert(before.end(), mxGetPr(inputs[i]), mxGetPr(inputs[i]) + stored_counts[i]);
        if (mxIsComplex(inputs[i]))
            before.insert(before.end(), mxGetPi(inputs[i]), mxGetPi(inputs[i]) + stored_counts[i]);
    }

    // As the host does: room for at least one output, all empty.
    std::vector<mxArray*> plhs(nlhs > 0 ? nlhs : 1, nullptr);
    std::vector<const mxArray*> prhs(inputs.begin(), inputs.end());
    // Without a seed every call draws the same noise.
    std::srand(1);
    bool refused = false;
    std::string message;
    try {
        entry(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    } catch (const stand_in_mex_error& e) {
        refused = true;
        message = e.what();
    } catch (...) {
        fail("an exception other than the host's error report reached the host", nlhs, inputs);
    }

    if (refused) {
        if (message.empty() || message == "unexpected internal error")
            fail(("refused without a message of its own: \"" + message + "\"").c_str(), nlhs, inputs);
    } else if (row->returns == result::scalar || row->returns == result::scalar_and_square) {
        const mxArray* out = plhs[0];
        if (!real_double(out) || mxGetM(out) != 1 || mxGetN(out) != 1)
            fail("an accepted call did not return one real double scalar", nlhs, inputs);
    } else if (row->returns == result::rates) {
        if (!rates_struct(plhs[0]))
            fail("an accepted call did not return a struct of rates", nlhs, inputs);
    } else if (row->returns == result::measured) {
        if (!measured_struct(plhs[0]))
            fail("an accepted call did not return the struct of the measured rates", nlhs, inputs);
    } else if (plhs[0] != nullptr) {
        fail("an accepted call returned an output where it returns nothing", nlhs, inputs);
    }
    for (std::size_t k = 1; k < plhs.size(); ++k) {
        const mxArray* out = plhs[k];
        if (out != nullptr && static_cast<int>(k) >= row->max_nlhs)
            fail("an output was set beyond those the call returns", nlhs, inputs);
        if (row->returns == result::scalar_and_square) {
            if (!refused && out == nullptr)
                fail("an accepted call did not return E", nlhs, inputs);
            if (out != nullptr && (!mxIsDouble(out) || !mxIsComplex(out) || mxIsSparse(out) ||
                                   mxGetM(out) != mxGetN(out) || mxGetM(out) == 0))
                fail("an output is not a square complex double matrix", nlhs, inputs);
        } else if (out != nullptr && (!mxIsDouble(out) || mxIsComplex(out) || mxIsSparse(out))) {
            fail("an optional output is not a real double array", nlhs, inputs);
        }
    }
    if (print_calls)
        std::fprintf(stderr, "  -> %s%s\n", refused ? "refused: " : "accepted",
                     refused ? message.c_str() : "");

    std::size_t at = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (const double* part : {mxGetPr(inputs[i]), mxIsComplex(inputs[i]) ? mxGetPi(inputs[i]) : nullptr})
            if (part != nullptr && stored_counts[i] > 0) {
                if (std::memcmp(part, before.data() + at, stored_counts[i] * sizeof(double)) != 0)
                    fail("the call changed an input", nlhs, inputs);
                at += stored_counts[i];
            }

    // Once the host has destroyed the outputs it is handed (also on a
    // refused call) with what they hold, only the inputs are alive.
    for (mxArray* a : plhs)
        mxDestroyArray(a);
    if (stand_in_live_arrays() != live_with_inputs)
        fail("the call left a host array behind", nlhs, inputs);
    for (mxArray* a : inputs)
        mxDestroyArray(a);
    return 0;
}
