// The seeded problems of the kernel tests and the benchmark: one unit QAM,
// one problem builder and one table of shapes. Tests compare exact bits of
// kernels run on these, so every value drawn here, and the order of the
// draws, is part of the fixture.
#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using cplx = std::complex<double>;
using rows_list = std::vector<std::vector<cplx>>;

// Unit-energy square QAM points of a square order (4, 16, 64, ...), in the order
// of their integer coordinates.
inline std::vector<cplx> unit_qam(int order)
{
    int side = 1;
    while (side * side < order)
        ++side;
    std::vector<cplx> points;
    double energy = 0.0;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            points.emplace_back(2.0 * a - (side - 1), 2.0 * b - (side - 1));
            energy += std::norm(points.back());
        }
    const double scale = std::sqrt(energy / points.size());
    for (cplx& p : points)
        p /= scale;
    return points;
}

// What make_problem draws. The channel H is M x N, each entry's real and
// then imaginary part normal of variance 1/2; with unit_power, H is scaled
// to ||H||_F^2 = M (unit signal power at each receive antenna of a unit-
// energy alphabet). The K candidates are rows of N entries: the first K of
// the Cartesian product of points (first entry slowest), or with points
// empty, normal entries drawn after H, entry N-1 of a row first, each
// entry's real part first or, with imag_first, its imaginary part first.
struct problem_recipe {
    int M, N, K;
    std::vector<cplx> points;
    bool unit_power = false;
    bool imag_first = false;
};

struct problem {
    rows_list H, X;
};

inline problem make_problem(const problem_recipe& r, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    problem p;
    p.H.assign(r.M, std::vector<cplx>(r.N));
    double fro = 0.0;
    for (auto& row : p.H)
        for (cplx& h : row) {
            h = {normal(gen), normal(gen)};
            fro += std::norm(h);
        }
    if (r.unit_power)
        for (auto& row : p.H)
            for (cplx& h : row)
                h *= std::sqrt(r.M / fro);
    const long size = static_cast<long>(r.points.size());
    for (long i = 0; i < r.K; ++i) {
        std::vector<cplx> row(r.N);
        long code = i;
        for (int k = r.N - 1; k >= 0; --k) {
            if (size > 0) {
                row[k] = r.points[code % size];
                code /= size;
            } else if (r.imag_first) {
                const double im = normal(gen);
                row[k] = {normal(gen), im};
            } else {
                row[k] = {normal(gen), normal(gen)};
            }
        }
        p.X.push_back(row);
    }
    return p;
}

// The full Cartesian product of a QAM order over N entries: order^N.
inline int product_size(int order, int N)
{
    int K = 1;
    for (int k = 0; k < N; ++k)
        K *= order;
    return K;
}

// The shapes of the kernel tests: an M x N channel, K candidates, Ns
// streams (T = N / Ns channel uses) and sim_num draws. Each test takes the
// rows of its set, in this order (its seeds follow the order).
enum shape_set { fast_set = 1, gmi_set = 2 };

struct shape {
    const char* name;
    int M, N, K, Ns;
    int sim_num;
    int sets = 0;   // shape_set bits; 0 for a test's own shape
};

const shape kernel_shapes[] = {
    {"L=1", 1, 1, 1, 1, 3, fast_set},
    {"SISO, L=2", 1, 1, 2, 1, 7, fast_set | gmi_set},
    {"SISO, L=4", 1, 1, 4, 1, 19, fast_set | gmi_set},
    {"SISO, L=64", 1, 1, 64, 1, 5, fast_set | gmi_set},
    {"SISO, L=256", 1, 1, 256, 1, 2, fast_set},
    {"2 x 2, L=16", 2, 2, 16, 2, 17, fast_set | gmi_set},
    {"2 x 2, L=256", 2, 2, 256, 2, 2, fast_set | gmi_set},
    {"4 x 4, L=256", 4, 4, 256, 4, 2, fast_set | gmi_set},
    {"8 x 2, M'=8, L=16", 8, 2, 16, 2, 9, fast_set | gmi_set},
    {"3 x 2, T=2, M'=2", 3, 2, 4, 1, 4, fast_set},
    {"3 x 3, M'=3, L=64", 3, 3, 64, 3, 3, gmi_set},
    {"5 x 4, T=2, M'=4, L=16", 5, 4, 16, 2, 11, fast_set | gmi_set},
    {"1 x 2, M'=0", 1, 2, 4, 1, 3, fast_set | gmi_set},
    {"2 x 6, K=4096, L=256", 2, 6, 4096, 4, 1, fast_set},
    {"2 x 3, L=512", 2, 3, 512, 3, 1, fast_set},
};

// The rows of kernel_shapes in a set.
inline std::vector<shape> shapes_of(shape_set set)
{
    std::vector<shape> rows;
    for (const shape& s : kernel_shapes)
        if (s.sets & set)
            rows.push_back(s);
    return rows;
}
