/*
 * Copies the table, its priors and the label bits into zero-padded arrays of doubles, one run of
 * stride entries per dimension or bit. Each function returns the owning memory and sets a view
 * that points into it, so the view is valid only while the owner lives. The table must be packed
 * before its priors, which read L and stride from it.
 */
#include "simd/engine/packed_table.h"

#include <cmath>
#include <cstddef>

namespace {
const char* const table_memory = "not enough memory for the packed received constellation table";
const char* const priors_memory = "not enough memory for the packed priors";
const char* const bits_memory = "not enough memory for the packed label bits";
} // namespace

std::unique_ptr<double[]> new_packed_table(const complex_row_matrix S, int L, int Mp, packed_table& table)
{
    const int stride = padded_count(L);
    // Widened before the multiplication, so that the product cannot overflow int. For L = 60 and
    // Mp = 2, stride is 72 and half 144: im starts at double 144 of 288.
    const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(Mp) * stride;
    std::unique_ptr<double[]> packed;
    guarded_creation([&] { packed.reset(new double[2 * half]); }, table_memory);
    double* re = packed.get();
    double* im = packed.get() + half;
    bool finite = true;
    // Row by row, as S is stored (each row its own array).
    for (int j = 0; j < stride; ++j)
        for (int k = 0; k < Mp; ++k) {
            const double a = j < L ? S[j][k].real() : 0.0;
            const double b = j < L ? S[j][k].imag() : 0.0;
            re[static_cast<std::ptrdiff_t>(k) * stride + j] = a;
            im[static_cast<std::ptrdiff_t>(k) * stride + j] = b;
            finite = finite && std::isfinite(a) && std::isfinite(b);
        }
    // Leaves probs null and prior_exponent 0, so packing a table again drops priors set earlier.
    table = {L, stride, Mp, re, im, finite};
    return packed;
}

std::unique_ptr<double[]> new_packed_priors(const double* p, packed_table& table)
{
    std::unique_ptr<double[]> packed;
    guarded_creation([&] { packed.reset(new double[table.stride]); }, priors_memory);
    double largest = 0.0;
    for (int j = 0; j < table.stride; ++j) {
        packed[j] = j < table.L ? p[j] : 0.0;
        largest = packed[j] > largest ? packed[j] : largest;
    }
    // largest = f 2^k, 0.5 <= f < 1: at most 2^k, and 2^(k - 1) exactly
    // where f = 0.5.
    int k = 0;
    const double f = std::frexp(largest, &k);
    table.probs = packed.get();
    // A largest prior of 0.25 is 0.5 * 2^-1 and gives -2; 0.3 is 0.6 * 2^-1 and gives -1.
    table.prior_exponent = f == 0.5 ? k - 1 : k;
    return packed;
}

std::unique_ptr<double[]> new_packed_label_bits(const int* labels, int L, int m, packed_label_bits& bits)
{
    const int stride = padded_count(L);
    std::unique_ptr<double[]> packed;
    guarded_creation([&] { packed.reset(new double[static_cast<std::ptrdiff_t>(m) * stride]); }, bits_memory);
    // With m = 3, label 6 (binary 110) gives 1, 1, 0 for k = 0, 1, 2. The test i < L comes first,
    // so labels is not read past its end.
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < stride; ++i)
            packed[static_cast<std::ptrdiff_t>(k) * stride + i] = i < L && ((labels[i] >> (m - 1 - k)) & 1) != 0 ? 1.0 : 0.0;
    bits = {m, packed.get()};
    return packed;
}

void plan_packed_table(memory_plan& plan, int L, int Mp) { plan.add(table_memory, sizeof(double), {2, Mp, padded_count(L)}); }

void plan_packed_priors(memory_plan& plan, int L) { plan.add(priors_memory, sizeof(double), {padded_count(L)}); }

void plan_packed_label_bits(memory_plan& plan, int L, int m) { plan.add(bits_memory, sizeof(double), {m, padded_count(L)}); }
