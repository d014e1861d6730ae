/*
 * Cuts a call's arrays to the candidates that can contribute, keeping their order. support_size
 * gives the count that sizes both the plan and the arrays, take_support fills them, and
 * pack_weights then packs the kept priors and labels for the engines.
 */
#include "kernels/rates/prior_support.h"

namespace {
const char* const support_memory = "not enough memory for the candidates of the priors' support";
} // namespace

int support_size(const double* p, int L)
{
    int count = 0;
    for (int i = 0; i < L; ++i)
        count += p[i] > 0.0;
    return count;
}

void plan_support(memory_plan& plan, int Ls, bool labels)
{
    plan.add(support_memory, sizeof(std::complex<double>*), {Ls});
    plan.add(support_memory, sizeof(double), {Ls});
    if (labels)
        plan.add(support_memory, sizeof(int), {Ls});
}

void take_support(const complex_row_matrix S, const double* p, const int* labels, int L, prior_support& s)
{
    // The count uses the same test as the loop below, so c ends exactly at Ls: p = {0.5, 0, 0.5}
    // keeps rows 0 and 2.
    const int Ls = support_size(p, L);
    guarded_creation([&] {
        s.rows.reset(new std::complex<double>*[Ls]);
        s.p.reset(new double[Ls]);
        if (labels != nullptr)
            s.labels.reset(new int[Ls]);
    }, support_memory);
    int c = 0;
    for (int i = 0; i < L; ++i)
        if (p[i] > 0.0) {
            // Only the row pointer is kept, so the table must outlive s.
            s.rows[c] = S[i];
            s.p[c] = p[i];
            if (labels != nullptr)
                s.labels[c] = labels[i];
            ++c;
        }
    s.L = Ls;
}

packed_weights pack_weights(const prior_support& s, int m, packed_table& table)
{
    packed_weights w{new_packed_priors(s.p.get(), table), nullptr, {m, nullptr}};
    if (s.labels != nullptr)
        w.bits = new_packed_label_bits(s.labels.get(), s.L, m, w.label_bits);
    return w;
}
