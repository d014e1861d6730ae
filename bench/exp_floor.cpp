/*
 * Rebuilds the plain kernel's distances and times std::exp on them alone. exp_floor_once makes the
 * received table, append_row_arguments queues one row of arguments at a time, and run_chunk
 * empties the queue under the clock, so forming the distances is not counted.
 */
#include "bench/exp_floor.h"

#include "core/received_table.h"
#include "kernels/common/steps.h"
#include "noise/noise_source.h"

#include <cmath>
#include <cstdlib>

namespace {

// The plain kernel's exp arguments of row i against every j, appended to
// args: with noise, -sum_k (x*x + y*y), x and y the parts of
// (S_i - S_j) + n; without, -0.5 sum_k (di*di + dr*dr).
void append_row_arguments(const complex_row_matrix S, int i, int L, int Mp, const cplx* noise,
                          std::vector<double>& args)
{
    for (int j = 0; j < L; ++j) {
        double dist = 0.0;
        for (int k = 0; k < Mp; ++k) {
            const cplx a = S[i][k], b = S[j][k];
            if (noise != nullptr) {
                const double x = (a.real() - b.real()) + noise[k].real();
                const double y = (a.imag() - b.imag()) + noise[k].imag();
                dist = dist + (x * x + y * y);
            } else {
                const double dr = a.real() - b.real(), di = a.imag() - b.imag();
                dist = dist + (di * di + dr * dr);
            }
        }
        // With one dimension, S_i - S_j = 1 and real noise 0.5, x is 1.5 and the argument -2.25;
        // without noise it is -0.5.
        args.push_back(noise != nullptr ? -dist : -0.5 * dist);
    }
}

} // namespace

double exp_floor_once(const bench_problem& p, const exp_floor_call& call)
{
    matrices in(p.rows);
    const used_dimensions d = derive_used_dimensions(p.dims);
    complex_rows S(build_received_table(in.H.get(), in.X.get(), call.noise_power, d.L, d.Mp, d.Np), d.L);
    std::vector<cplx> n(d.Mp);
    std::vector<double> args;
    args.reserve(1 << 20);
    double seconds = 0.0;
    // A volatile store of the sums keeps the compiler from dropping the exp calls as unused.
    volatile double sink = 0.0;
    auto run_chunk = [&] {
        double acc = 0.0;
        const auto t0 = clock_type::now();
        for (double a : args)
            acc += std::exp(a);
        seconds += seconds_between(t0, clock_type::now());
        sink = sink + acc;
        args.clear();
    };
    std::srand(noise_seed);
    // The bound has no noise, so one pass over the rows covers it.
    const int rounds = call.draws > 0 ? call.draws : 1;
    for (int t = 0; t < rounds; ++t) {
        if (call.draws > 0)
            fill_gauss_noise(n.data(), noise_scale, d.Mp);
        for (int i = 0; i < d.L; ++i) {
            append_row_arguments(S.get(), i, d.L, d.Mp, call.draws > 0 ? n.data() : nullptr, args);
            // Flushing here leaves room for another whole row, so args never outgrows its reserve:
            // at L = 4,096 that is after 255 rows.
            if (args.size() >= (1u << 20) - static_cast<unsigned>(d.L))
                run_chunk();
        }
    }
    // Times what is left below the threshold, which for a small table may be everything.
    run_chunk();
    return seconds;
}
