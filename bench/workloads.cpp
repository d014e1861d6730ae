/*
 * Builds the benchmark's inputs: fixed lists of workloads, and from one of them a seeded problem
 * whose rows the matrices constructor copies into fresh kernel matrices. Gray ordering permutes
 * the alphabet before the problem is made, which is why candidate_labels can simply count upwards.
 */
#include "bench/workloads.h"

#include "core/dimensions.h"

namespace {

// The inverse of the binary-reflected Gray code.
int inverse_gray(int g)
{
    // Each bit of the result is the XOR of g's bits from that place up: for g = 6 (110), 6 ^ 3 =
    // 5, then 5 ^ 1 = 4.
    int a = g;
    for (int shift = g >> 1; shift != 0; shift >>= 1)
        a ^= shift;
    return a;
}

// Point k of the result carries label k: its in-phase index is the inverse
// Gray code of the label's high half, its quadrature index that of the low.
std::vector<cplx> gray_ordered(const std::vector<cplx>& points, int side)
{
    std::vector<cplx> ordered;
    // With side = 4, label 11 splits into 2 and 3, whose inverses are 3 and 2, so it takes
    // points[3 * 4 + 2] = points[14].
    for (int k = 0; k < side * side; ++k)
        ordered.push_back(points[inverse_gray(k / side) * side + inverse_gray(k % side)]);
    return ordered;
}

void fill(complex_rows& m, const rows_list& rows)
{
    // The first row sets the width, so rows must not be empty and no row may be longer than the
    // first.
    m.create(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            m.get()[i][j] = rows[i][j];
}

} // namespace

bench_problem make_bench_problem(const workload& w, bool gray)
{
    problem_recipe r = {w.Nr, w.Nt, product_size(w.order, w.Nt), unit_qam(w.order), true};
    if (gray)
        r.points = gray_ordered(r.points, static_cast<int>(std::lround(std::sqrt(double(w.order)))));
    return {make_problem(r, 42), {w.Nt, w.Nr, 1, bits_per_dimension(r.K, w.Nt)}};
}

std::vector<int> candidate_labels(int L)
{
    std::vector<int> labels(L);
    for (int k = 0; k < L; ++k)
        labels[k] = k;
    return labels;
}

matrices::matrices(const problem& p)
{
    fill(H, p.H);
    fill(X, p.X);
}

std::vector<workload> table_workloads()
{
    return {
        {"16-QAM 2x2 (L=256, M'=2)", 2, 2, 16, 200},
        {"QPSK 4x4 (L=256, M'=4)", 4, 4, 4, 200},
        {"64-QAM 2x2 (L=4096, M'=2)", 2, 2, 64, 8},
        {"16-QAM 8x3 (L=4096, M'=8)", 8, 3, 16, 8},
    };
}

// speed_goal matches the start of these names, so a renamed workload silently loses its goal.
std::vector<workload> large_workloads()
{
    return {
        {"16-QAM 4x4 (L=65536, M'=4)", 4, 4, 16, 1},
        {"256-QAM 2x2 (L=65536, M'=2)", 2, 2, 256, 1},
        {"QPSK 8x8 (L=65536, M'=8)", 8, 8, 4, 1},
    };
}

// The L = 4,096 entries of table_workloads and all of large_workloads, each at one draw.
std::vector<workload> calibration_workloads()
{
    return {
        {"64-QAM 2x2 (L=4096, M'=2)", 2, 2, 64, 1},
        {"16-QAM 8x3 (L=4096, M'=8)", 8, 3, 16, 1},
        {"256-QAM 2x2 (L=65536, M'=2)", 2, 2, 256, 1},
        {"16-QAM 4x4 (L=65536, M'=4)", 4, 4, 16, 1},
        {"QPSK 8x8 (L=65536, M'=8)", 8, 8, 4, 1},
    };
}

std::vector<workload> gmi_workloads()
{
    return {
        {"16-QAM 2x2 Gray (L=256,m=8)", 2, 2, 16, 200},
        {"QPSK 4x4 Gray (L=256,m=8)", 4, 4, 4, 200},
        {"64-QAM 1x1 Gray (L=64,m=6)", 1, 1, 64, 4000},
    };
}

std::vector<workload> gmi_cull_workloads()
{
    return {
        {"64-QAM 2x2 Gray (L=4096,m=12)", 2, 2, 64, 8},
        {"16-QAM 8x3 Gray (L=4096,m=12)", 8, 3, 16, 8},
    };
}
