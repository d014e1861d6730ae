// Times the plain kernels and the shipped ones on the same inputs in one
// run, the shipped ones three ways: on the row-sum engine alone ("row-sum"),
// with the automatic choice of engine, and forced to cull; checks that
// every result is bit-identical, and prints a table with the "exp floor":
// the time of the exp calls alone that the plain kernel makes, on the same
// arguments. Also the peak memory each kernel takes.
//
//   kernel_bench           full table: plain, row-sum, automatic, culling and
//                          exp floor in turn, medians of at least 5 rounds;
//                          then the speed targets, met or missed
//   kernel_bench --large   the L = 65,536 workloads (one draw) alone: row-sum,
//                          automatic, culling, medians of 3 rounds (--rounds
//                          N to change; about half an hour a round on one
//                          core), the plain kernel (hours there) on every
//                          1,024th row, compared with the culling engine's
//                          row sums and its time estimated from theirs;
//                          --snr dB, once or more, for those SNRs alone;
//                          --only NAME for the workloads whose name starts
//                          with NAME
//   kernel_bench --calibrate  the engines' costs behind the automatic choice
//                          (see simd/culling/cull_choice.cpp); with --gmi, the bit
//                          metric's
//   kernel_bench --check   one short run of every workload at -5 and 30 dB,
//                          the automatic choice and forced culling against the
//                          plain kernels; exit 1 on any difference in bits
//   kernel_bench --gmi     the bit-metric kernels alone: plain, shipped and
//                          the shipped sorvane on the same draws, against the
//                          speed targets, and at L = 4,096 the row-sum engine,
//                          the automatic choice and forced culling
//   kernel_bench --sse2    the shipped kernels on SSE2 lanes (with the exp lanes
//                          where the platform's exp is their variant)
//   kernel_bench --scalar  on SSE2 lanes with the platform's scalar exp
//   kernel_bench --generic on the portable path
#include "core/dimensions.h"
#include "core/received_table.h"
#include "simd/culling/cull_choice.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/dispatch/simd_path.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/common/steps.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "noise/noise_source.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/bit_metric/gmi_plain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Memory accounting: every allocation carries its size in front of it.
namespace {
std::size_t current_bytes = 0;
std::size_t peak_bytes = 0;
} // namespace

void* operator new(std::size_t size)
{
    auto* p = static_cast<std::size_t*>(std::malloc(size + 16));
    if (p == nullptr)
        throw std::bad_alloc();
    p[0] = size;
    current_bytes += size;
    peak_bytes = std::max(peak_bytes, current_bytes);
    return reinterpret_cast<char*>(p) + 16;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* q) noexcept
{
    if (q == nullptr)
        return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
    current_bytes -= p[0];
    std::free(p);
}
void operator delete[](void* q) noexcept { operator delete(q); }
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }
void operator delete[](void* q, std::size_t) noexcept { operator delete(q); }

namespace {

using cplx = std::complex<double>;
using clock_type = std::chrono::steady_clock;

struct workload {
    const char* name;
    int Nr, Nt;          // receive and transmit antennas (T = 1)
    int order;           // QAM order on every transmit antenna
    int draws;           // sorvane draws; 0: lower bound only
};

struct problem {
    std::vector<std::vector<cplx>> H, X;
    int Ns, Nr, T, bits;
};

std::vector<cplx> unit_qam(int order)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(order))));
    std::vector<cplx> c;
    double energy = 0.0;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            c.emplace_back(2.0 * a - side + 1, 2.0 * b - side + 1);
            energy += std::norm(c.back());
        }
    for (cplx& p : c)
        p /= std::sqrt(energy / order);
    return c;
}

// Gray order (point k carries label k) when gray is set: the in-phase
// index is the inverse binary-reflected Gray code of the label's high half.
problem make_problem(const workload& w, bool gray = false)
{
    std::mt19937_64 gen(42);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    problem p;
    p.H.assign(w.Nr, std::vector<cplx>(w.Nt));
    double fro = 0.0;
    for (auto& row : p.H)
        for (cplx& h : row) {
            h = {normal(gen), normal(gen)};
            fro += std::norm(h);
        }
    // Unit signal power at each receive antenna: ||H||_F^2 = Nr.
    for (auto& row : p.H)
        for (cplx& h : row)
            h *= std::sqrt(w.Nr / fro);
    std::vector<cplx> c = unit_qam(w.order);
    if (gray) {
        const int side = static_cast<int>(std::lround(std::sqrt(double(w.order))));
        const auto inverse_gray = [](int g) {
            int a = g;
            for (int shift = g >> 1; shift != 0; shift >>= 1)
                a ^= shift;
            return a;
        };
        std::vector<cplx> ordered;
        for (int k = 0; k < w.order; ++k)
            ordered.push_back(c[inverse_gray(k / side) * side + inverse_gray(k % side)]);
        c = ordered;
    }
    long K = 1;
    for (int k = 0; k < w.Nt; ++k)
        K *= w.order;
    for (long i = 0; i < K; ++i) {
        std::vector<cplx> row(w.Nt);
        long code = i;
        for (int k = w.Nt - 1; k >= 0; --k) {
            row[k] = c[code % w.order];
            code /= w.order;
        }
        p.X.push_back(row);
    }
    p.Ns = w.Nt;
    p.T = 1;
    p.Nr = w.Nr;
    p.bits = bits_per_dimension(static_cast<int>(K), w.Nt);
    return p;
}

// Candidate k carries label k: on make_problem's Gray-ordered alphabet,
// Gray labels.
std::vector<int> candidate_labels(int L)
{
    std::vector<int> labels(L);
    for (int k = 0; k < L; ++k)
        labels[k] = k;
    return labels;
}

struct matrices {
    complex_rows H, X;
    explicit matrices(const problem& p)
    {
        fill(H, p.H);
        fill(X, p.X);
    }
    static void fill(complex_rows& m, const std::vector<std::vector<cplx>>& rows)
    {
        m.create(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < rows[i].size(); ++j)
                m.get()[i][j] = rows[i][j];
    }
};

const unsigned seed = 2026;

struct measured {
    double seconds;
    double value;
    std::size_t peak;
};

using kernel_fn = std::function<double(complex_row_matrix, complex_row_matrix)>;

// One run of kernel(H, X) on fresh matrices, from the same seed.
measured run_once(const problem& p, const kernel_fn& kernel)
{
    matrices in(p);
    std::srand(seed);
    const std::size_t base = current_bytes;
    peak_bytes = current_bytes;
    const auto t0 = clock_type::now();
    measured m;
    m.value = kernel(in.H.get(), in.X.get());
    const auto t1 = clock_type::now();
    m.peak = peak_bytes - base;
    m.seconds = std::chrono::duration<double>(t1 - t0).count();
    return m;
}

// The time of the exp calls of the plain kernel alone: the same arguments,
// -d_ij (Monte Carlo, for each draw's noise) or -0.5 d_ij (bound), made in
// chunks outside the clock, then exp over each chunk inside it.
double exp_floor_once(const problem& p, double noise_power, int draws)
{
    matrices in(p);
    const used_dimensions d = derive_used_dimensions(p.Ns, p.Nr, p.T, p.bits);
    complex_rows S(build_received_table(in.H.get(), in.X.get(), noise_power, d.L, d.Mp, d.Np), d.L);
    std::vector<cplx> n(d.Mp);
    std::vector<double> args;
    args.reserve(1 << 20);
    double seconds = 0.0;
    volatile double sink = 0.0;
    auto run_chunk = [&] {
        double acc = 0.0;
        const auto t0 = clock_type::now();
        for (double a : args)
            acc += std::exp(a);
        seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
        sink = sink + acc;
        args.clear();
    };
    std::srand(seed);
    const int rounds = draws > 0 ? draws : 1;
    for (int t = 0; t < rounds; ++t) {
        if (draws > 0)
            fill_gauss_noise(n.data(), noise_scale, d.Mp);
        for (int i = 0; i < d.L; ++i) {
            for (int j = 0; j < d.L; ++j) {
                double dist = 0.0;
                for (int k = 0; k < d.Mp; ++k) {
                    const cplx a = S.get()[i][k], b = S.get()[j][k];
                    if (draws > 0) {
                        const double x = (a.real() - b.real()) + n[k].real();
                        const double y = (a.imag() - b.imag()) + n[k].imag();
                        dist = dist + (x * x + y * y);
                    } else {
                        const double dr = a.real() - b.real(), di = a.imag() - b.imag();
                        dist = dist + (di * di + dr * dr);
                    }
                }
                args.push_back(draws > 0 ? -dist : -0.5 * dist);
            }
            if (args.size() >= (1u << 20) - static_cast<unsigned>(d.L))
                run_chunk();
        }
    }
    run_chunk();
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The kernels and the exp floor in turn, round after round, so that a
// slower or faster spell of the machine falls on all alike: at least
// `repeats` rounds, and for short kernels until half a second has passed
// (at most 401); medians. A null kernel is not run.
struct side_by_side {
    std::vector<measured> runs;
    double floor_seconds;
    std::vector<std::vector<double>> times;   // every round's, per kernel
    // The median over the rounds of kernel a's time over kernel b's in the
    // same round: two runs back to back share the machine's spell, so the
    // ratio of a pair scatters less than the ratio of two medians. NaN where
    // either kernel was not run.
    double paired_ratio(std::size_t a, std::size_t b) const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < times[a].size() && i < times[b].size(); ++i)
            r.push_back(times[a][i] / times[b][i]);
        return r.empty() ? std::nan("") : median(r);
    }
};

side_by_side measure(const problem& p, int repeats, const std::vector<kernel_fn>& kernels, double noise_power,
                     int draws, bool with_floor)
{
    std::vector<std::vector<double>> times(kernels.size());
    std::vector<double> floor_s;
    side_by_side m = {std::vector<measured>(kernels.size()), 0.0, {}};
    double total = 0.0;
    for (int r = 0; r < repeats || (repeats > 1 && total < 0.5 && r < 401); ++r) {
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            if (!kernels[k])
                continue;
            m.runs[k] = run_once(p, kernels[k]);
            times[k].push_back(m.runs[k].seconds);
            total += m.runs[k].seconds;
        }
        if (with_floor) {
            floor_s.push_back(exp_floor_once(p, noise_power, draws));
            total += floor_s.back();
        }
    }
    for (std::size_t k = 0; k < kernels.size(); ++k)
        if (kernels[k])
            m.runs[k].seconds = median(times[k]);
    m.floor_seconds = with_floor ? median(floor_s) : 0.0;
    m.times = std::move(times);
    return m;
}

// Several kernels in turn, round after round, as measure does; medians.
std::vector<measured> measure_all(const problem& p, int repeats, const std::vector<kernel_fn>& kernels)
{
    std::vector<std::vector<double>> seconds(kernels.size());
    std::vector<measured> m(kernels.size());
    double total = 0.0;
    for (int r = 0; r < repeats || (repeats > 1 && total < 0.5 && r < 401); ++r)
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            m[k] = run_once(p, kernels[k]);
            seconds[k].push_back(m[k].seconds);
            total += m[k].seconds;
        }
    for (std::size_t k = 0; k < kernels.size(); ++k)
        m[k].seconds = median(seconds[k]);
    return m;
}

std::string mib(std::size_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", bytes / 1048576.0);
    return text;
}

// The table a kernel builds for p at a noise power, its packed copy, the
// culling index in the channel's frame, and one draw of noise from the
// benchmark's seed, split into parts, with N >= every |part|.
struct indexed_table {
    used_dimensions d;
    matrices in;   // H normalised by the table's making
    complex_rows S;
    packed_table table;
    std::unique_ptr<double[]> packed;
    cull_index index;
    std::vector<cplx> n;
    std::vector<double> n_re, n_im;
    double N = 0.0;
    indexed_table(const problem& p, double noise_power)
        : d(derive_used_dimensions(p.Ns, p.Nr, p.T, p.bits)), in(p),
          S(build_received_table(in.H.get(), in.X.get(), noise_power, d.L, d.Mp, d.Np), d.L)
    {
        packed = new_packed_table(S.get(), d.L, d.Mp, table);
        const std::vector<double> frame = channel_frame(in.H.get(), d.Mp, d.Np);
        build_cull_index(table, frame.data(), cull_tree_leaf, cull_tree_fan, index);
        n.resize(d.Mp);
        std::srand(seed);
        fill_gauss_noise(n.data(), noise_scale, d.Mp);
        for (const cplx& x : n) {
            n_re.push_back(x.real());
            n_im.push_back(x.imag());
            N = std::max(N, std::max(std::fabs(x.real()), std::fabs(x.imag())));
        }
    }
};

// The engines' costs behind the automatic choice: on the table the kernels
// build, the row-sum engine's time per pair (L^2 per draw) and the culling
// walk's time per unit of work (cull_work), one draw (Monte Carlo, and the
// bit metric with Gray labels) and the bound; their ratio is the row-sum
// engine's cost per pair in units of work. gmi: the bit metric alone.
void calibrate(simd_path path, bool gmi)
{
    const workload cases[] = {
        {"64-QAM 2x2 (L=4096, M'=2)", 2, 2, 64, 1},
        {"16-QAM 8x3 (L=4096, M'=8)", 8, 3, 16, 1},
        {"256-QAM 2x2 (L=65536, M'=2)", 2, 2, 256, 1},
        {"16-QAM 4x4 (L=65536, M'=4)", 4, 4, 16, 1},
        {"QPSK 8x8 (L=65536, M'=8)", 8, 8, 4, 1},
    };
    std::printf("%-28s %-14s %4s %15s %12s %12s %10s\n", "workload", "kernel", "SNR", "row-sum ns/pair",
                "cull ns/work", "work/pair", "pairs/work");
    enum kernel { bound, mc, bit_metric };
    for (const workload& w : cases) {
        const problem p = make_problem(w, gmi);
        for (double snr : {10.0, 20.0, 30.0}) {
            const indexed_table t(p, std::pow(10.0, -snr / 10.0));
            const used_dimensions& d = t.d;
            const packed_table& table = t.table;
            const cull_index& index = t.index;
            const std::vector<double>&n_re = t.n_re, &n_im = t.n_im;
            const double N = t.N;
            const int m = d.Np * p.bits;
            const std::vector<int> labels = candidate_labels(d.L);
            packed_label_bits B;
            const std::unique_ptr<double[]> bits = new_packed_label_bits(labels.data(), d.L, m, B);
            std::vector<double> sums((m + 2) * static_cast<std::size_t>(table.stride));
            double* const floors = sums.data() + (m + 1) * static_cast<std::ptrdiff_t>(table.stride);
            for (kernel k : gmi ? std::vector<kernel>{bit_metric} : std::vector<kernel>{bound, mc}) {
                const auto t0 = clock_type::now();
                if (k == bit_metric)
                    engines_of(path).rows_gmi(table, B, 1, n_re.data(), n_im.data(), sums.data(), floors);
                else if (k == mc)
                    engines_of(path).rows_mc(table, 1, n_re.data(), n_im.data(), sums.data(), floors);
                else
                    engines_of(path).rows_bound(table, sums.data(), floors);
                const auto t1 = clock_type::now();
                cull_stats stats;
                if (k == bit_metric)
                    engines_of(path).cull_gmi(index, table, B, 1, n_re.data(), n_im.data(), N, sums.data(), nullptr,
                                           &stats);
                else if (k == mc)
                    engines_of(path).cull_mc(index, table, 1, n_re.data(), n_im.data(), N, sums.data(), nullptr, &stats);
                else
                    engines_of(path).cull_bound(index, table, sums.data(), nullptr, &stats);
                const auto t2 = clock_type::now();
                const double pairs = static_cast<double>(d.L) * d.L;
                const double row_sum = std::chrono::duration<double>(t1 - t0).count() / pairs;
                const double work = std::chrono::duration<double>(t2 - t1).count() / cull_work(stats);
                std::printf("%-28s %-14s %4.0f %15.3f %12.3f %12.4f %10.4f\n", w.name,
                            k == bit_metric ? "sorvane_gmi x1" : k == mc ? "sorvane x1" : "sorvane_floor", snr,
                            1e9 * row_sum, 1e9 * work, row_sum / work, cull_work(stats) / pairs);
            }
        }
    }
}

const char* engine_name(sum_engine e) { return e == sum_engine::culling ? "cull" : "row-sum"; }

// The bit metric where culling may be taken (L = 4,096, Gray labels, eight
// draws): the row-sum engine, the automatic choice and forced culling side by
// side, each result and per-bit part against one plain run; false on a
// difference in bits. slowest: the automatic choice's smallest paired ratio.
bool gmi_cull_table(simd_path path, bool check, int repeats, double& slowest)
{
    const workload workloads[] = {
        {"64-QAM 2x2 Gray (L=4096,m=12)", 2, 2, 64, 8},
        {"16-QAM 8x3 Gray (L=4096,m=12)", 8, 3, 16, 8},
    };
    std::printf("\n%-30s %-14s %4s %10s %10s %10s %-7s %10s %7s %7s %s\n", "workload", "kernel", "SNR", "plain ms",
                "row-sum ms", "auto ms", "eng.", "cull ms", "auto x", "cull x", "bits");
    bool identical_all = true;
    for (const workload& w : workloads) {
        const problem p = make_problem(w, true);
        const used_dimensions d = derive_used_dimensions(p.Ns, p.Nr, p.T, p.bits);
        const int m = d.Np * p.bits;
        const std::vector<int> labels = candidate_labels(d.L);
        const int draws = check ? 3 : w.draws;
        for (double snr : check ? std::vector<double>{-5.0, 30.0} : std::vector<double>{-5.0, 10.0, 20.0, 30.0, 40.0}) {
            const double np = std::pow(10.0, -snr / 10.0);
            // per_bit[0]: the plain kernel's; 1 to 3 those of the engines.
            std::vector<std::vector<double>> per_bit(4, std::vector<double>(m));
            sum_engine chosen = sum_engine::automatic;
            const auto shipped = [&](sum_engine engine, int k, sum_engine* out) -> kernel_fn {
                return [&, engine, k, out](complex_row_matrix H, complex_row_matrix X) {
                    return gmi_fast(H, X, np, draws, {p.Ns, p.Nr, p.T, p.bits}, labels.data(), per_bit[k].data(),
                                    {path, fill_gauss_noise, engine, out});
                };
            };
            const measured plain = run_once(p, [&](complex_row_matrix H, complex_row_matrix X) {
                return gmi_plain(H, X, np, draws, {p.Ns, p.Nr, p.T, p.bits}, labels.data(), per_bit[0].data());
            });
            const side_by_side r = measure(p, repeats,
                                           {shipped(sum_engine::row_sums, 1, nullptr),
                                            shipped(sum_engine::automatic, 2, &chosen),
                                            shipped(sum_engine::culling, 3, nullptr)},
                                           np, draws, false);
            bool identical = true;
            for (int k = 1; k <= 3; ++k) {
                identical = identical && std::memcmp(&plain.value, &r.runs[k - 1].value, sizeof(double)) == 0;
                identical = identical && std::memcmp(per_bit[0].data(), per_bit[k].data(), m * sizeof(double)) == 0;
            }
            identical_all = identical_all && identical;
            if (!check)
                slowest = std::min(slowest, r.paired_ratio(0, 1));
            char kernel[32], auto_x[32], cull_x[32];
            std::snprintf(kernel, sizeof kernel, "sorvane_gmi x%d", draws);
            std::snprintf(auto_x, sizeof auto_x, check ? "-" : "%.2fx", r.paired_ratio(0, 1));
            std::snprintf(cull_x, sizeof cull_x, check ? "-" : "%.2fx", r.paired_ratio(0, 2));
            std::printf("%-30s %-14s %4.0f %10.3f %10.3f %10.3f %-7s %10.3f %7s %7s %s\n", w.name, kernel, snr,
                        1e3 * plain.seconds, 1e3 * r.runs[0].seconds, 1e3 * r.runs[1].seconds, engine_name(chosen),
                        1e3 * r.runs[2].seconds, auto_x, cull_x, identical ? "identical" : "DIFFERENT");
            std::fflush(stdout);
        }
    }
    return identical_all;
}

// The bit-metric kernels with Gray labels: plain, shipped, and the shipped
// sorvane on the same workload and draws; false on a difference in bits or,
// outside a check, a speed target missed (at least 3x the plain kernel's
// speed at -5 dB and 10x at 30 dB, at most twice sorvane's time at -5 dB).
bool gmi_table(simd_path path, bool check)
{
    const workload workloads[] = {
        {"16-QAM 2x2 Gray (L=256,m=8)", 2, 2, 16, 200},
        {"QPSK 4x4 Gray (L=256,m=8)", 4, 4, 4, 200},
        {"64-QAM 1x1 Gray (L=64,m=6)", 1, 1, 64, 4000},
    };
    std::printf("%-29s %-16s %4s %10s %10s %6s %10s %9s %9s %8s %s\n", "workload", "kernel", "SNR", "plain ms",
                "shipped ms", "ratio", "sorvane ms", "vs sorv.", "plain MiB", "ship MiB", "bits");
    bool identical_all = true, targets = true;
    for (const workload& w : workloads) {
        const problem p = make_problem(w, true);
        const used_dimensions d = derive_used_dimensions(p.Ns, p.Nr, p.T, p.bits);
        const int m = d.Np * p.bits;
        const std::vector<int> labels = candidate_labels(d.L);
        std::vector<double> per_bit(m);
        const int draws = check ? std::min(w.draws, 3) : w.draws;
        for (double snr : {-5.0, 10.0, 30.0}) {
            const double np = std::pow(10.0, -snr / 10.0);
            const std::vector<measured> r = measure_all(p, check ? 1 : 5, {
                [&](complex_row_matrix H, complex_row_matrix X) {
                    return gmi_plain(H, X, np, draws, {p.Ns, p.Nr, p.T, p.bits}, labels.data(), per_bit.data());
                },
                [&](complex_row_matrix H, complex_row_matrix X) {
                    return gmi_fast(H, X, np, draws, {p.Ns, p.Nr, p.T, p.bits}, labels.data(), per_bit.data(), {path});
                },
                [&](complex_row_matrix H, complex_row_matrix X) {
                    return mutual_info_fast(H, X, np, draws, {p.Ns, p.Nr, p.T, p.bits}, {path});
                },
            });
            const bool identical = std::memcmp(&r[0].value, &r[1].value, sizeof(double)) == 0;
            identical_all = identical_all && identical;
            const double ratio = r[0].seconds / r[1].seconds, vs = r[1].seconds / r[2].seconds;
            const bool met = snr == -5.0 ? ratio >= 3.0 && vs <= 2.0 : snr == 30.0 ? ratio >= 10.0 : true;
            targets = targets && met;
            char kernel[32];
            std::snprintf(kernel, sizeof kernel, "sorvane_gmi x%d", draws);
            std::printf("%-29s %-16s %4.0f %10.3f %10.3f %5.2fx %10.3f %8.2fx %9s %8s %s%s\n", w.name, kernel, snr,
                        1e3 * r[0].seconds, 1e3 * r[1].seconds, ratio, 1e3 * r[2].seconds, vs,
                        mib(r[0].peak).c_str(), mib(r[1].peak).c_str(), identical ? "identical" : "DIFFERENT",
                        check || met ? "" : "  (target missed)");
        }
    }
    double slowest = HUGE_VAL;
    identical_all = gmi_cull_table(path, check, check ? 1 : 5, slowest) && identical_all;
    std::printf("\n%s\n", identical_all ? "all bit-metric results bit-identical" : "BIT-METRIC RESULTS DIFFER");
    if (!check) {
        const bool met = slowest >= 0.95;
        std::printf("automatic choice, its slowest bit-metric row at L = 4,096: %.2fx the row-sum engine (goal 0.95x)%s\n",
                    slowest, met ? "" : "  (target missed)");
        targets = targets && met;
        std::printf("%s\n", targets ? "every speed target met" : "A SPEED TARGET MISSED");
    }
    return identical_all && (check || targets);
}

// A speed target of the engines: the row-sum engine's time over the
// automatic choice's.
struct target {
    std::string what;
    double measured, goal;
};
std::vector<target> targets;

// The goal for a row of the main table, 0 for none.
double speed_goal(const std::string& workload, bool mc, double snr)
{
    const struct {
        const char* workload;
        bool mc;
        double snr, goal;
    } goals[] = {
        {"16-QAM 4x4", true, 20.0, 10.0}, {"16-QAM 4x4", true, 30.0, 50.0}, {"256-QAM 2x2", true, 30.0, 6.0},
        {"64-QAM 2x2", true, 30.0, 2.5},  {"16-QAM 4x4", false, 30.0, 12.0},
    };
    for (const auto& g : goals)
        if (workload.compare(0, std::strlen(g.workload), g.workload) == 0 && g.mc == mc && g.snr == snr)
            return g.goal;
    return 0.0;
}

// The plain kernels' row sums of rows [i0, i0 + n) of the table:
//   Monte Carlo, one draw n: s_i = sum_j exp(-pair_distance(S_i, S_j, n)),
//   bound: s_i = sum_j exp(-0.5 d_ij), d_ij = sum_k (di*di + dr*dr),
// in increasing j from +0, as the plain kernels add them.
void plain_row_sums(const complex_row_matrix S, int L, int Mp, const cplx* noise, int i0, int n, double* out)
{
    for (int i = i0; i < i0 + n && i < L; ++i) {
        double s = 0.0;
        for (int j = 0; j < L; ++j) {
            if (noise != nullptr) {
                s = s + std::exp(-pair_distance(S[i], S[j], noise, Mp));
                continue;
            }
            double d = 0.0;
            for (int k = 0; k < Mp; ++k) {
                const double dr = S[i][k].real() - S[j][k].real();
                const double di = S[i][k].imag() - S[j][k].imag();
                d = d + (di * di + dr * dr);
            }
            s = s + std::exp(-0.5 * d);
        }
        out[i - i0] = s;
    }
}

// The plain kernel on sampled rows of a large table: the culling engine's
// sums of the lane groups that a sample of every 1,024th row takes (one
// draw for Monte Carlo), each compared bit for bit with the plain row sum,
// and the plain kernel's time estimated from those rows' (its row sums are
// all but all of it). Returns the estimate in seconds; *identical is set.
double plain_on_sampled_rows(const problem& p, double noise_power, bool mc, simd_path path, bool* identical)
{
    const indexed_table t(p, noise_power);
    const used_dimensions& d = t.d;
    const packed_table& table = t.table;
    const cull_index& index = t.index;
    const std::vector<double>&n_re = t.n_re, &n_im = t.n_im;
    const double N = t.N;
    // Lane groups of consecutive rows (eight for the bound, four for one
    // draw), every 1,024th row starting one.
    const int lanes = mc ? cull_lanes_for_draws(1) : 8;
    const cull_sample sample = {1024 / lanes, HUGE_VAL};
    std::vector<double> sums(table.stride, -1.0);
    if (mc)
        engines_of(path).cull_mc(index, table, 1, n_re.data(), n_im.data(), N, sums.data(), &sample, nullptr);
    else
        engines_of(path).cull_bound(index, table, sums.data(), &sample, nullptr);
    std::vector<double> want(lanes);
    *identical = true;
    int rows = 0;
    const auto t0 = clock_type::now();
    for (int i0 = 0; i0 < d.L; i0 += 1024) {
        plain_row_sums(t.S.get(), d.L, d.Mp, mc ? t.n.data() : nullptr, i0, lanes, want.data());
        for (int r = 0; r < lanes && i0 + r < d.L; ++r) {
            *identical = *identical && std::memcmp(&want[r], &sums[i0 + r], sizeof(double)) == 0;
            ++rows;
        }
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    return seconds * d.L / rows;
}

// The targets met and missed, one line each.
bool print_targets()
{
    bool met = true;
    if (targets.empty())
        return true;
    std::printf("speed targets (medians, the row-sum engine's time over the automatic choice's in the same run):\n");
    for (const target& t : targets) {
        const bool ok = t.measured >= t.goal;
        met = met && ok;
        std::printf("  %-72s %8.2fx  goal %5.2fx  %s\n", t.what.c_str(), t.measured, t.goal, ok ? "met" : "MISSED");
    }
    std::printf("%s\n\n", met ? "every speed target met" : "A SPEED TARGET MISSED");
    return met;
}


} // namespace

int main(int argc, char** argv)
{
    bool check = false, large = false, calibrating = false, gmi_only = false;
    int rounds = 0;
    std::vector<double> only_snr;
    std::string only_workload;
    simd_path path = choose_simd_path(1e9);
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--check") == 0)
            check = true;
        else if (std::strcmp(argv[a], "--large") == 0)
            large = true;
        else if (std::strcmp(argv[a], "--calibrate") == 0)
            calibrating = true;
        else if (std::strcmp(argv[a], "--rounds") == 0 && a + 1 < argc)
            rounds = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--only") == 0 && a + 1 < argc)
            only_workload = argv[++a];
        else if (std::strcmp(argv[a], "--snr") == 0 && a + 1 < argc)
            only_snr.push_back(std::atof(argv[++a]));
        else if (std::strcmp(argv[a], "--sse2") == 0 && simd_path_available(simd_path::sse2))
            path = simd_path_available(simd_path::sse2_vexp) ? simd_path::sse2_vexp : simd_path::sse2;
        else if (std::strcmp(argv[a], "--scalar") == 0 && simd_path_available(simd_path::sse2))
            path = simd_path::sse2;
        else if (std::strcmp(argv[a], "--generic") == 0)
            path = simd_path::generic;
        else if (std::strcmp(argv[a], "--gmi") == 0)
            gmi_only = true;
        else {
            std::fprintf(stderr, "usage: kernel_bench [--check] [--gmi] [--large] [--rounds N] [--snr dB]... [--only NAME]"
                                 " [--sse2 | --scalar | --generic]"
                                 " | --calibrate\n");
            return 2;
        }
    }
    if (calibrating) {
        calibrate(path, gmi_only);
        return 0;
    }
    const int repeats = rounds > 0 ? rounds : check ? 1 : large ? 3 : 5;
    const std::vector<workload> small = {
        {"16-QAM 2x2 (L=256, M'=2)", 2, 2, 16, 200},
        {"QPSK 4x4 (L=256, M'=4)", 4, 4, 4, 200},
        {"64-QAM 2x2 (L=4096, M'=2)", 2, 2, 64, 8},
        {"16-QAM 8x3 (L=4096, M'=8)", 8, 3, 16, 8},
    };
    const std::vector<workload> big = {
        {"16-QAM 4x4 (L=65536, M'=4)", 4, 4, 16, 1},
        {"256-QAM 2x2 (L=65536, M'=2)", 2, 2, 256, 1},
        {"QPSK 8x8 (L=65536, M'=8)", 8, 8, 4, 1},
    };
    const std::vector<workload>& workloads = large ? big : small;
    const std::vector<double> snrs = !only_snr.empty() ? only_snr
                                     : large           ? std::vector<double>{-5.0, 10.0, 20.0, 30.0}
                                     : check           ? std::vector<double>{-5.0, 30.0}
                                                       : std::vector<double>{-5.0, 10.0, 20.0, 30.0, 40.0};
    std::printf("shipped path: %s; %s, medians of at least %d rounds\n", path == simd_path::avx2_fma_vexp ? "AVX2 lanes, AVX2+FMA exp lanes"
                : path == simd_path::sse2_vexp ? "SSE2 lanes, SSE2 exp lanes"
                : path == simd_path::sse2 ? "SSE2 lanes, scalar exp" : "portable",
                large ? "row-sum, automatic and culling in turn" : "plain, row-sum, automatic, culling and exp floor in turn",
                repeats);
    if (gmi_only)
        return gmi_table(path, check) ? 0 : 1;
    std::printf("row-sum: the row-sum engine alone; auto: the automatic choice (engine: the one it took); cull: "
                "the culling engine forced; x: the row-sum engine's time over it, the median of each round's ratio\n\n");
    std::printf("%-27s %-14s %4s %10s %10s %10s %-7s %10s %7s %7s %10s %11s %8s %s\n", "workload", "kernel", "SNR",
                "plain ms", "row-sum ms", "auto ms", "eng.", "cull ms", "auto x", "cull x", "exp floor", "row-sum MiB",
                "cull MiB", "bits");
    bool all_identical = true;
    double slowest_automatic = HUGE_VAL;
    for (const workload& w : workloads) {
        if (std::string(w.name).compare(0, only_workload.size(), only_workload) != 0)
            continue;
        const problem p = make_problem(w);
        for (int mc = 0; mc < 2; ++mc) {
            const int draws = mc ? (check ? std::min(w.draws, 2) : w.draws) : 0;
            for (double snr : snrs) {
                const double noise_power = std::pow(10.0, -snr / 10.0);
                sum_engine chosen = sum_engine::row_sums;
                const auto shipped = [&](sum_engine engine, sum_engine* out) -> kernel_fn {
                    if (mc)
                        return [&, engine, out](complex_row_matrix H, complex_row_matrix X) {
                            return mutual_info_fast(H, X, noise_power, draws, {p.Ns, p.Nr, p.T, p.bits},
                                                    {path, fill_gauss_noise, engine, out});
                        };
                    return [&, engine, out](complex_row_matrix H, complex_row_matrix X) {
                        return lower_bound_fast(H, X, noise_power, {p.Ns, p.Nr, p.T, p.bits},
                                                {path, fill_gauss_noise, engine, out});
                    };
                };
                kernel_fn plain;
                if (!large) {
                    if (mc)
                        plain = [&](complex_row_matrix H, complex_row_matrix X) {
                            return mutual_info_plain(H, X, noise_power, draws, {p.Ns, p.Nr, p.T, p.bits});
                        };
                    else
                        plain = [&](complex_row_matrix H, complex_row_matrix X) {
                            return lower_bound_plain(H, X, noise_power, {p.Ns, p.Nr, p.T, p.bits});
                        };
                }
                // The check leaves the row-sum engine to the automatic choice
                // (which takes it below L = 1,024 and where culling does not
                // pay) and to the tests.
                const side_by_side m = measure(p, repeats,
                                               {plain, check ? kernel_fn() : shipped(sum_engine::row_sums, nullptr),
                                                shipped(sum_engine::automatic, &chosen),
                                                shipped(sum_engine::culling, nullptr)},
                                               noise_power, draws, !check && !large);
                const measured& row_sum = m.runs[1];
                const measured& automatic = m.runs[2];
                const measured& cull = m.runs[3];
                const double reference = large ? row_sum.value : m.runs[0].value;
                bool identical = true;
                for (const measured* r : {&row_sum, &automatic, &cull})
                    identical = identical && (r == &row_sum && check ? true
                                              : std::memcmp(&reference, &r->value, sizeof(double)) == 0);
                all_identical = all_identical && identical;
                const double floor_s = m.floor_seconds;
                char kernel[32], plain_ms[32], floor_ms[32];
                std::snprintf(kernel, sizeof kernel, mc ? "sorvane x%d" : "sorvane_floor", draws);
                // The large tables' plain kernel: estimated from sampled
                // rows, which are compared with the culling engine's.
                if (large) {
                    bool rows_identical = false;
                    const double estimate = plain_on_sampled_rows(p, noise_power, mc != 0, path, &rows_identical);
                    identical = identical && rows_identical;
                    all_identical = all_identical && rows_identical;
                    std::snprintf(plain_ms, sizeof plain_ms, "~%.0f", 1e3 * estimate);
                } else {
                    std::snprintf(plain_ms, sizeof plain_ms, "%.3f", 1e3 * m.runs[0].seconds);
                }
                if (!check) {
                    const double auto_ratio = m.paired_ratio(1, 2);
                    const double goal = speed_goal(w.name, mc != 0, snr);
                    if (goal > 0.0) {
                        char what[128];
                        std::snprintf(what, sizeof what, "%s %s, %.0f dB (automatic)", kernel, w.name, snr);
                        targets.push_back({what, auto_ratio, goal});
                    }
                    // Below cull_min_candidates the automatic choice is the
                    // row-sum engine itself, call for call.
                    if (p.X.size() >= static_cast<std::size_t>(cull_min_candidates))
                        slowest_automatic = std::min(slowest_automatic, auto_ratio);
                }
                std::snprintf(floor_ms, sizeof floor_ms, floor_s > 0 ? "%.3f" : "-", 1e3 * floor_s);
                char row_sum_ms[32], auto_x[32], cull_x[32];
                std::snprintf(row_sum_ms, sizeof row_sum_ms, check ? "-" : "%.3f", 1e3 * row_sum.seconds);
                std::snprintf(auto_x, sizeof auto_x, check ? "-" : "%.2fx", m.paired_ratio(1, 2));
                std::snprintf(cull_x, sizeof cull_x, check ? "-" : "%.2fx", m.paired_ratio(1, 3));
                std::printf("%-27s %-14s %4.0f %10s %10s %10.3f %-7s %10.3f %7s %7s %10s %11s %8s %s\n", w.name, kernel,
                            snr, plain_ms, row_sum_ms, 1e3 * automatic.seconds, engine_name(chosen), 1e3 * cull.seconds,
                            auto_x, cull_x, floor_ms, mib(check ? automatic.peak : row_sum.peak).c_str(),
                            mib(cull.peak).c_str(), identical ? "identical" : "DIFFERENT");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n%s\n\n", all_identical ? "all results bit-identical" : "RESULTS DIFFER");
    if (!check) {
        if (slowest_automatic < HUGE_VAL)
            targets.push_back({"automatic choice, its slowest row (L >= 1,024)", slowest_automatic, 0.95});
        print_targets();
    }
    // The bit-metric kernels' table, with the default run and the check.
    const bool gmi_ok = large ? true : gmi_table(path, check);
    return all_identical && gmi_ok ? 0 : 1;
}
