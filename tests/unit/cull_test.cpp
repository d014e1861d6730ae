// The culling engine: its sums, row by row, against the plain sums
//   Monte Carlo: s_i = sum_j exp(-sum_k |(S_i[k] - S_j[k]) + n_k|^2),
//   bound:       s_i = sum_j exp(-0.5 * sum_k (di*di + dr*dr)),
//   bit metric:  s_i and s_ik = the Monte Carlo terms of the j whose label
//                bit k is row i's,
// in increasing j from +0, bit for bit, on every path, on arbitrary tables
// and tree shapes and frames; and the margin lemma itself on boxes made
// tight on purpose (the sums cannot show a wrong margin: the skip threshold
// has slack).
#include "core/received_table.h"
#include "simd/culling/cull_choice.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "kernels/common/steps.h"
#include "tests/support/support.h"

#include <cmath>
#include <memory>
#include <random>

namespace {

double plain_bound_distance(const std::vector<cplx>& S, int i, int j, int Mp)
{
    double d = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double dr = S[i * Mp + k].real() - S[j * Mp + k].real();
        const double di = S[i * Mp + k].imag() - S[j * Mp + k].imag();
        d = d + (di * di + dr * dr);
    }
    return d;
}

double plain_bound_row(const std::vector<cplx>& S, int i, int L, int Mp)
{
    double s = 0.0;
    for (int j = 0; j < L; ++j)
        s = s + std::exp(-0.5 * plain_bound_distance(S, i, j, Mp));
    return s;
}

double plain_mc_distance(const std::vector<cplx>& S, int i, int j, int Mp, const cplx* n)
{
    double d = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double x = (S[i * Mp + k].real() - S[j * Mp + k].real()) + n[k].real();
        const double y = (S[i * Mp + k].imag() - S[j * Mp + k].imag()) + n[k].imag();
        d = d + (x * x + y * y);
    }
    return d;
}

double plain_mc_row(const std::vector<cplx>& S, int i, int L, int Mp, const cplx* n)
{
    double s = 0.0;
    for (int j = 0; j < L; ++j)
        s = s + std::exp(-plain_mc_distance(S, i, j, Mp, n));
    return s;
}

// out[0] = s_i and out[1 + k] = s_ik, bit k the (m - 1 - k)-th of a label.
void plain_gmi_row(const std::vector<cplx>& S, int i, int L, int Mp, const cplx* n, const std::vector<int>& labels,
                   int m, double* out)
{
    for (int q = 0; q <= m; ++q)
        out[q] = 0.0;
    for (int j = 0; j < L; ++j) {
        const double e = std::exp(-plain_mc_distance(S, i, j, Mp, n));
        out[0] = out[0] + e;
        for (int k = 0; k < m; ++k)
            if (((labels[i] >> (m - 1 - k)) & 1) == ((labels[j] >> (m - 1 - k)) & 1))
                out[1 + k] = out[1 + k] + e;
    }
}

// A table of L points in M' complex dimensions, row-major, and its packed copy.
struct test_table {
    int L, Mp;
    std::vector<cplx> S;
    std::unique_ptr<double[]> packed;
    packed_table P;
    void pack()
    {
        complex_rows rows;
        rows.create(L, Mp);
        for (int i = 0; i < L; ++i)
            for (int k = 0; k < Mp; ++k)
                rows.get()[i][k] = S[i * Mp + k];
        packed = new_packed_table(rows.get(), L, Mp, P);
    }
};

enum class cloud { lattice, gaussian };

// A lattice of spacing `scale` in lexicographic order (the last dimension
// fastest), jittered by a hundredth of it, or a Gaussian cloud of that
// standard deviation.
test_table make_points(int L, int Mp, cloud kind, double scale, std::mt19937_64& gen)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    test_table t{L, Mp, std::vector<cplx>(static_cast<std::size_t>(L) * Mp), nullptr, {}};
    const int side = 4;
    for (int i = 0; i < L; ++i) {
        int code = i;
        for (int c = 2 * Mp - 1; c >= 0; --c) {
            const double x = kind == cloud::lattice ? scale * ((code % side) + 0.01 * normal(gen)) : scale * normal(gen);
            code /= side;
            cplx& p = t.S[i * Mp + c / 2];
            p = c % 2 == 0 ? cplx(x, p.imag()) : cplx(p.real(), x);
        }
    }
    t.pack();
    return t;
}

enum class frame_kind { identity, random, nearly_orthonormal, degenerate, none };

// A random orthonormal m x m frame (Gram-Schmidt of a Gaussian matrix), the
// identity, one perturbed by 2^-40 per entry (which the check still takes),
// one with two equal rows (which it refuses), or none.
std::vector<double> make_frame(int m, frame_kind kind, std::mt19937_64& gen)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> R(static_cast<std::size_t>(m) * m, 0.0);
    if (kind == frame_kind::identity || kind == frame_kind::none) {
        for (int c = 0; c < m; ++c)
            R[c * m + c] = 1.0;
        return R;
    }
    for (int r = 0; r < m; ++r) {
        std::vector<double> v(m);
        for (double& x : v)
            x = normal(gen);
        for (int pass = 0; pass < 2; ++pass)
            for (int q = 0; q < r; ++q) {
                double dot = 0.0;
                for (int k = 0; k < m; ++k)
                    dot += R[q * m + k] * v[k];
                for (int k = 0; k < m; ++k)
                    v[k] -= dot * R[q * m + k];
            }
        double norm = 0.0;
        for (double x : v)
            norm += x * x;
        for (int k = 0; k < m; ++k)
            R[r * m + k] = v[k] / std::sqrt(norm);
    }
    if (kind == frame_kind::nearly_orthonormal)
        for (double& x : R)
            x += 0x1p-40 * normal(gen);
    if (kind == frame_kind::degenerate && m > 1)
        for (int k = 0; k < m; ++k)
            R[(m - 1) * m + k] = R[k];
    return R;
}

struct tree_shape {
    int leaf, fan;
};

std::vector<simd_path> paths_here() { return every_simd_path(); }

// Every row's sum of the culling engine against the plain sums, on every
// path: the bound, and Monte Carlo and the bit metric with `draws` draws,
// the latter with `labels` of m bits (random ones where it is empty).
// Returns the largest fraction of columns the walks of any left out (so that
// a case shows whether it culled at all).
double compare_rows(const test_table& t, const cull_index& X, int draws, std::mt19937_64& gen, const std::string& what,
                    int m, std::vector<int> labels = {})
{
    if (labels.empty()) {
        std::uniform_int_distribution<int> label(0, (1 << m) - 1);
        for (int i = 0; i < t.L; ++i)
            labels.push_back(label(gen));
    }
    packed_label_bits B;
    const std::unique_ptr<double[]> packed_bits = new_packed_label_bits(labels.data(), t.L, m, B);
    std::normal_distribution<double> normal(0.0, noise_scale);
    std::vector<cplx> n(static_cast<std::size_t>(draws) * t.Mp);
    std::vector<double> n_re(n.size()), n_im(n.size());
    double N = 0.0;
    for (std::size_t k = 0; k < n.size(); ++k) {
        n[k] = {normal(gen), normal(gen)};
        n_re[k] = n[k].real();
        n_im[k] = n[k].imag();
        N = std::fmax(N, std::fmax(std::fabs(n_re[k]), std::fabs(n_im[k])));
    }
    std::vector<double> want_bound(t.L), want_mc(static_cast<std::size_t>(draws) * t.L);
    std::vector<double> want_gmi(static_cast<std::size_t>(draws) * (m + 1) * t.L);
    for (int i = 0; i < t.L; ++i) {
        want_bound[i] = plain_bound_row(t.S, i, t.L, t.Mp);
        for (int u = 0; u < draws; ++u) {
            want_mc[u * t.L + i] = plain_mc_row(t.S, i, t.L, t.Mp, n.data() + u * t.Mp);
            plain_gmi_row(t.S, i, t.L, t.Mp, n.data() + u * t.Mp, labels, m,
                          want_gmi.data() + (static_cast<std::size_t>(u) * t.L + i) * (m + 1));
        }
    }
    double left_out = 0.0;
    for (simd_path path : paths_here()) {
        const engine_set& entries = engines_of(path);
        std::vector<double> sums(t.P.stride, -1.0), mc(static_cast<std::size_t>(draws) * t.P.stride, -1.0);
        std::vector<double> gmi(static_cast<std::size_t>(draws) * (m + 1) * t.P.stride, -1.0);
        cull_stats bound_stats, mc_stats, gmi_stats;
        EXPECT_TRUE(entries.cull_bound(X, t.P, sums.data(), nullptr, &bound_stats));
        EXPECT_TRUE(entries.cull_mc(X, t.P, draws, n_re.data(), n_im.data(), N, mc.data(), nullptr, &mc_stats));
        EXPECT_TRUE(entries.cull_gmi(X, t.P, B, draws, n_re.data(), n_im.data(), N, gmi.data(), nullptr, &gmi_stats));
        for (int i = 0; i < t.L; ++i) {
            EXPECT_TRUE(same_bits(want_bound[i], sums[i])) << "bound, " << what << ", row " << i << ", " << path_name(path);
            for (int u = 0; u < draws; ++u) {
                EXPECT_TRUE(same_bits(want_mc[u * t.L + i], mc[u * t.P.stride + i]))
                    << "sorvane, " << what << ", draw " << u << ", row " << i << ", " << path_name(path);
                for (int q = 0; q <= m; ++q)
                    EXPECT_TRUE(same_bits(want_gmi[(static_cast<std::size_t>(u) * t.L + i) * (m + 1) + q],
                                          gmi[(static_cast<std::size_t>(u) * (m + 1) + q) * t.P.stride + i]))
                        << "sorvane_gmi, " << what << ", draw " << u << ", row " << i << ", sum " << q << " of "
                        << m + 1 << ", " << path_name(path);
            }
            if (::testing::Test::HasFailure())
                return 0.0;
        }
        for (const cull_stats& w : {bound_stats, mc_stats, gmi_stats})
            left_out = std::fmax(left_out, 1.0 - static_cast<double>(w.columns) / (static_cast<double>(w.groups) * t.L));
    }
    return left_out;
}

} // namespace

TEST(CullEngine, EveryRowIsThePlainSumOnArbitraryTablesShapesAndFrames)
{
    const int sizes[] = {1, 2, 3, 5, 7, 8, 9, 13, 31, 64, 100, 257, 777, 1000, 1500};
    const int dimensions[] = {1, 2, 3, 4, 5, 8};
    const double scales[] = {0.05, 1.0, 4.0, 12.0, 40.0, 300.0};
    const tree_shape shapes[] = {{8, 4}, {1, 2}, {4, 8}, {3, 5}, {8, 8}, {2, 3}, {16, 2}};
    const frame_kind frames[] = {frame_kind::random, frame_kind::identity, frame_kind::nearly_orthonormal,
                                 frame_kind::degenerate, frame_kind::none};
    // 3: the draws of one row in four lanes, one of them padding.
    const int draw_counts[] = {1, 2, 3, 5};
    std::mt19937_64 gen(23);
    int cases = 0, culled = 0;
    for (int a = 0; a < static_cast<int>(sizeof sizes / sizeof sizes[0]); ++a)
        for (int b = 0; b < 4; ++b) {
            // A walk through the combinations, not their product.
            const int c = a * 4 + b;
            const int L = sizes[a], Mp = dimensions[(c * 5 + a) % 6];
            const cloud kind = c % 2 == 0 ? cloud::lattice : cloud::gaussian;
            const double scale = scales[(c * 7 + b) % 6];
            const tree_shape shape = shapes[c % 7];
            const frame_kind frame = frames[(c / 2 + b) % 5];
            const int draws = draw_counts[c % 4];
            test_table t = make_points(L, Mp, kind, scale, gen);
            ASSERT_TRUE(cull_index_applies(t.P));
            const std::vector<double> R = make_frame(2 * Mp, frame, gen);
            cull_index X;
            build_cull_index(t.P, frame == frame_kind::none ? nullptr : R.data(), shape.leaf, shape.fan, X);
            const std::string what = "L = " + std::to_string(L) + ", M' = " + std::to_string(Mp) +
                                     (kind == cloud::lattice ? ", lattice" : ", cloud") + " of scale " +
                                     std::to_string(scale) + ", leaf " + std::to_string(shape.leaf) + ", fan " +
                                     std::to_string(shape.fan) + ", frame " + std::to_string(int(frame));
            const int m = 1 + c % 7;
            const double left_out = compare_rows(t, X, draws, gen, what + ", " + std::to_string(m) + " label bits", m);
            if (::testing::Test::HasFailure())
                return;
            ++cases;
            culled += left_out > 0.5;
        }
    // The cases must include walks that leave most columns out.
    EXPECT_GE(culled, 8) << "of " << cases;
    std::printf("%d cases, %d with more than half the columns left out\n", cases, culled);
}

// The received points of square QAM on a 2 x 2 channel in lexicographic
// order: where the terms before a row's own column matter. A walk that took
// the row's own term (1 for the bound, exp(-|n|^2) for Monte Carlo) as a
// lower bound of its sum from column 0 on changes the sums of tens of rows
// of these tables.
TEST(CullEngine, TermsBeforeTheRowsOwnColumnAreKept)
{
    std::mt19937_64 gen(5);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    const struct {
        int order;
        double snr;
    } cases[] = {{16, 20.0}, {16, 30.0}, {64, 30.0}};
    for (const auto& c : cases) {
            const int order = c.order;
            const double snr = c.snr;
            const int side = order == 16 ? 4 : 8;
            const int L = order * order, Mp = 2, Np = 2;
            cplx H[2][2];
            for (auto& row : H)
                for (cplx& h : row)
                    h = {normal(gen), normal(gen)};
            const double energy = 2.0 * (order - 1) / 3.0;
            const double scale = std::sqrt(std::pow(10.0, snr / 10.0) / energy);
            test_table t{L, Mp, std::vector<cplx>(static_cast<std::size_t>(L) * Mp), nullptr, {}};
            for (int i = 0; i < L; ++i) {
                cplx x[2];
                for (int n = 0; n < Np; ++n) {
                    const int code = n == 0 ? i / order : i % order;
                    x[n] = cplx(2.0 * (code / side) - side + 1, 2.0 * (code % side) - side + 1) * scale;
                }
                for (int k = 0; k < Mp; ++k)
                    t.S[i * Mp + k] = H[k][0] * x[0] + H[k][1] * x[1];
            }
            t.pack();
            complex_rows Hm;
            Hm.create(Mp, Np);
            for (int k = 0; k < Mp; ++k)
                for (int n = 0; n < Np; ++n)
                    Hm.get()[k][n] = H[k][n];
            const std::vector<double> R = channel_frame(Hm.get(), Mp, Np);
            cull_index X;
            build_cull_index(t.P, R.data(), 8, 4, X);
            // Labels in candidate order: bit k of the label is bit k of the
            // candidate index.
            std::vector<int> labels(L);
            for (int i = 0; i < L; ++i)
                labels[i] = i;
            const int m = order == 16 ? 8 : 12;
            compare_rows(t, X, 2, gen, std::to_string(order) + "-QAM 2 x 2 at " + std::to_string(snr) + " dB", m, labels);
            if (::testing::Test::HasFailure())
                return;
        }
}

// The lemma: LB > alpha T + beta implies d > T for every column of the node,
// whatever the rounding of the rotation and the box. Leaves of four
// identical points in random frames make boxes as tight as they can be: the
// bare box distance then exceeds the smallest computed distance often, and
// with the margin never. T runs over the node's smallest computed distance,
// the largest T the test could claim.
TEST(CullEngine, MarginLemmaHoldsOnTightBoxes)
{
    std::mt19937_64 gen(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> log_scale(0.0, 6.0);
    long long checks = 0, bare = 0;
    for (int Mp : {1, 2, 3, 4, 8})
        for (int round = 0; round < 40; ++round) {
            const int L = 64;
            const double spread = std::pow(10.0, log_scale(gen));
            test_table t{L, Mp, std::vector<cplx>(static_cast<std::size_t>(L) * Mp), nullptr, {}};
            for (int i = 0; i < L; i += 4)
                for (int k = 0; k < Mp; ++k) {
                    const cplx p(spread * normal(gen), spread * normal(gen));
                    for (int r = 0; r < 4; ++r)
                        t.S[(i + r) * Mp + k] = p;
                }
            t.pack();
            const std::vector<double> R = make_frame(2 * Mp, frame_kind::random, gen);
            cull_index X;
            build_cull_index(t.P, R.data(), 4, 4, X);
            for (int draw = 0; draw < 2; ++draw) {
                std::vector<cplx> n(Mp);
                std::vector<double> n_re(Mp), n_im(Mp);
                double N = 0.0;
                for (int k = 0; k < Mp; ++k) {
                    n[k] = draw == 0 ? cplx(0.0, 0.0) : cplx(normal(gen), normal(gen)) * (spread / 3.0);
                    n_re[k] = n[k].real();
                    n_im[k] = n[k].imag();
                    N = std::fmax(N, std::fmax(std::fabs(n_re[k]), std::fabs(n_im[k])));
                }
                const cull_margin margin = margin_of(X, N);
                std::vector<double> w(2 * Mp);
                for (int i = 0; i < L; ++i) {
                    cull_query(X, i, draw == 0 ? nullptr : n_re.data(), draw == 0 ? nullptr : n_im.data(), w.data());
                    for (int k = 0; k < X.count[0]; ++k) {
                        double smallest = HUGE_VAL;
                        for (int j = 4 * k; j < 4 * k + 4; ++j)
                            smallest = std::fmin(smallest, draw == 0 ? plain_bound_distance(t.S, i, j, Mp)
                                                                     : plain_mc_distance(t.S, i, j, Mp, n.data()));
                        const double lb = box_distance(X, 0, k, w.data());
                        ++checks;
                        bare += lb > smallest;
                        ASSERT_FALSE(lb > margin.alpha * smallest + margin.beta)
                            << "M' = " << Mp << ", row " << i << ", leaf " << k << ": box distance " << hex_of(lb)
                            << " above the margin over the smallest distance " << hex_of(smallest);
                    }
                }
            }
        }
    // The boxes are tight: without the margin the test would claim too much.
    EXPECT_GT(bare, checks / 20);
    std::printf("%lld checks, %lld bare box distances above the smallest distance\n", checks, bare);
}

// At L = 65,536 (16-QAM on 4 x 4, 30 dB, the channel's frame), one draw and
// the bound on sampled rows against the plain sums.
TEST(CullEngine, LargeTableOnSampledRows)
{
    std::mt19937_64 gen(65536);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    const int Mp = 4, Np = 4, order = 16, side = 4, L = 65536;
    complex_rows H;
    H.create(Mp, Np);
    for (int k = 0; k < Mp; ++k)
        for (int n = 0; n < Np; ++n)
            H.get()[k][n] = {normal(gen), normal(gen)};
    const double scale = std::sqrt(1000.0 / (2.0 * (order - 1) / 3.0) / Np);
    test_table t{L, Mp, std::vector<cplx>(static_cast<std::size_t>(L) * Mp), nullptr, {}};
    for (int i = 0; i < L; ++i)
        for (int k = 0; k < Mp; ++k) {
            cplx acc = 0.0;
            for (int n = 0; n < Np; ++n) {
                const int code = (i >> (4 * (Np - 1 - n))) & 15;
                acc += H.get()[k][n] * cplx(2.0 * (code / side) - side + 1, 2.0 * (code % side) - side + 1) * scale;
            }
            t.S[i * Mp + k] = acc;
        }
    t.pack();
    const std::vector<double> R = channel_frame(H.get(), Mp, Np);
    cull_index X;
    build_cull_index(t.P, R.data(), 8, 4, X);
    std::normal_distribution<double> noise(0.0, noise_scale);
    std::vector<cplx> n(Mp);
    std::vector<double> n_re(Mp), n_im(Mp);
    double N = 0.0;
    for (int k = 0; k < Mp; ++k) {
        n[k] = {noise(gen), noise(gen)};
        n_re[k] = n[k].real();
        n_im[k] = n[k].imag();
        N = std::fmax(N, std::fmax(std::fabs(n_re[k]), std::fabs(n_im[k])));
    }
    const simd_path path = choose_simd_path(1e9);
    const engine_set& entries = engines_of(path);
    std::vector<double> sums(t.P.stride), mc(t.P.stride);
    cull_stats stats;
    ASSERT_TRUE(entries.cull_bound(X, t.P, sums.data(), nullptr, &stats));
    EXPECT_LT(stats.columns, stats.groups * (L / 100)) << "the walks should leave out most columns";
    ASSERT_TRUE(entries.cull_mc(X, t.P, 1, n_re.data(), n_im.data(), N, mc.data(), nullptr, nullptr));
    for (int i = 0; i < L; i += 521) {
        ASSERT_TRUE(same_bits(plain_bound_row(t.S, i, L, Mp), sums[i])) << "bound, row " << i;
        ASSERT_TRUE(same_bits(plain_mc_row(t.S, i, L, Mp, n.data()), mc[i])) << "sorvane, row " << i;
    }
}
