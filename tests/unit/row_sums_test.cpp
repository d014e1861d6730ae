// The row-sum engine's sums, row by row, against the plain sums
//   Monte Carlo: s_i = sum_j exp(-sum_k |(S_i[k] - S_j[k]) + n_k|^2),
//   bound:       s_i = sum_j exp(-0.5 * sum_k (di*di + dr*dr)),
// in increasing j from +0, bit for bit, on every path, over a fine SNR sweep
// and random channel scales: a one-ulp change in one row's sum is absorbed
// by the sum of logarithms often enough that only the rows show it.
#include "core/received_table.h"
#include "simd/engine/packed_table.h"
#include "simd/dispatch/engines.h"
#include "kernels/common/steps.h"
#include "tests/support/support.h"

#include <cmath>
#include <memory>
#include <random>

namespace {

struct sweep_shape {
    const char* name;
    int Mp, Np, order;   // receive and transmit dimensions, QAM order per transmit dimension
};

// Square QAM points of unit mean energy, in the order of their code.
std::vector<cplx> qam_points(int order)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(order))));
    std::vector<cplx> c;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b)
            c.emplace_back(2.0 * a - side + 1, 2.0 * b - side + 1);
    const double energy = 2.0 * (order - 1) / 3.0;
    for (cplx& p : c)
        p /= std::sqrt(energy);
    return c;
}

struct table_case {
    std::unique_ptr<complex_rows> S;
    int L = 0, Mp = 0;
};

// S = (scale H) x_i / sqrt(noise_power) for the candidates x_i of the
// Cartesian product of the points, H normal.
void make_table(table_case& t, const sweep_shape& s, double scale, double noise_power, std::mt19937_64& gen)
{
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    const std::vector<cplx> points = qam_points(s.order);
    int L = 1;
    for (int k = 0; k < s.Np; ++k)
        L *= s.order;
    complex_rows H, X;
    H.create(s.Mp, s.Np);
    for (int r = 0; r < s.Mp; ++r)
        for (int c = 0; c < s.Np; ++c)
            H.get()[r][c] = {scale * normal(gen), scale * normal(gen)};
    X.create(L, s.Np);
    for (int i = 0; i < L; ++i) {
        int code = i;
        for (int k = s.Np - 1; k >= 0; --k) {
            X.get()[i][k] = points[code % s.order];
            code /= s.order;
        }
    }
    t.L = L;
    t.S.reset(new complex_rows(build_received_table(H.get(), X.get(), noise_power, L, s.Mp, s.Np), L));
    t.Mp = s.Mp;
}

double plain_bound_row(const complex_row_matrix S, int i, int L, int Mp)
{
    double s = 0.0;
    for (int j = 0; j < L; ++j) {
        double d = 0.0;
        for (int k = 0; k < Mp; ++k) {
            const double dr = S[i][k].real() - S[j][k].real();
            const double di = S[i][k].imag() - S[j][k].imag();
            d = d + (di * di + dr * dr);
        }
        s = s + std::exp(-0.5 * d);
    }
    return s;
}

double plain_mc_row(const complex_row_matrix S, int i, int L, int Mp, const cplx* n)
{
    double s = 0.0;
    for (int j = 0; j < L; ++j) {
        double d = 0.0;
        for (int k = 0; k < Mp; ++k) {
            const double x = (S[i][k].real() - S[j][k].real()) + n[k].real();
            const double y = (S[i][k].imag() - S[j][k].imag()) + n[k].imag();
            d = d + (x * x + y * y);
        }
        s = s + std::exp(-d);
    }
    return s;
}

// L = 16 and 64 on every fixed dimension count of the engine and on the
// general one.
const sweep_shape sweep_shapes[] = {
    {"SISO 16-QAM", 1, 1, 16},
    {"SISO 64-QAM", 1, 1, 64},
    {"2 x 2 QPSK", 2, 2, 4},
    {"3 x 3 QPSK", 3, 3, 4},
    {"4 x 2 QPSK", 4, 2, 4},
    {"8 x 3 QPSK", 8, 3, 4},
};

} // namespace

TEST(RowSums, EveryRowIsThePlainSumOverAFineSnrSweep)
{
    const int draws = 3;
    std::mt19937_64 gen(20261224);
    std::uniform_real_distribution<double> log_scale(-1.5, 1.5);
    std::normal_distribution<double> normal(0.0, noise_scale);
    long long bound_rows = 0, mc_rows = 0;
    for (const sweep_shape& s : sweep_shapes)
        for (int tenth_db = -100; tenth_db <= 400; ++tenth_db) {
            const double snr = tenth_db / 10.0;
            table_case t;
            make_table(t, s, std::exp(log_scale(gen)), std::pow(10.0, -snr / 10.0), gen);
            packed_table table;
            const std::unique_ptr<double[]> packed = new_packed_table(t.S->get(), t.L, t.Mp, table);
            ASSERT_TRUE(table.finite);
            std::vector<cplx> n(static_cast<std::size_t>(draws) * t.Mp);
            std::vector<double> n_re(n.size()), n_im(n.size());
            for (std::size_t k = 0; k < n.size(); ++k) {
                n[k] = {normal(gen), normal(gen)};
                n_re[k] = n[k].real();
                n_im[k] = n[k].imag();
            }
            std::vector<double> want_bound(t.L), want_mc(static_cast<std::size_t>(draws) * t.L);
            for (int i = 0; i < t.L; ++i) {
                want_bound[i] = plain_bound_row(t.S->get(), i, t.L, t.Mp);
                for (int u = 0; u < draws; ++u)
                    want_mc[u * t.L + i] = plain_mc_row(t.S->get(), i, t.L, t.Mp, n.data() + u * t.Mp);
            }
            for (simd_path path : every_simd_path()) {
                const engine_set& entries = engines_of(path);
                std::vector<double> sums(2 * table.stride), mc_sums(2 * draws * table.stride);
                entries.rows_bound(table, sums.data(), sums.data() + table.stride);
                entries.rows_mc(table, draws, n_re.data(), n_im.data(), mc_sums.data(), mc_sums.data() + draws * table.stride);
                for (int i = 0; i < t.L; ++i) {
                    ASSERT_TRUE(same_bits(want_bound[i], sums[i]))
                        << "bound, " << s.name << " at " << snr << " dB, row " << i << ", " << path_name(path);
                    for (int u = 0; u < draws; ++u)
                        ASSERT_TRUE(same_bits(want_mc[u * t.L + i], mc_sums[u * table.stride + i]))
                            << "sorvane, " << s.name << " at " << snr << " dB, draw " << u << ", row " << i << ", "
                            << path_name(path);
                }
                bound_rows += t.L;
                mc_rows += static_cast<long long>(draws) * t.L;
            }
        }
    std::printf("%lld bound rows and %lld Monte Carlo rows compared\n", bound_rows, mc_rows);
}
