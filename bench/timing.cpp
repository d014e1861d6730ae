/*
 * Times kernels in rounds: measure sends each non-null kernel through run_once once per round,
 * then the exp floor if one is given. Afterwards each kernel's seconds become its median, while
 * value and peak stay those of its last run. The times are kept by round because paired_ratio
 * divides entries of the same round.
 */
#include "bench/timing.h"

#include "bench/exp_floor.h"
#include "bench/memory_accounting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

double seconds_between(clock_type::time_point t0, clock_type::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

measured run_once(const bench_problem& p, const kernel_fn& kernel)
{
    // Building the matrices and seeding come before the clock starts, so neither is timed.
    matrices in(p.rows);
    std::srand(noise_seed);
    const std::size_t base = mark_peak();
    const auto t0 = clock_type::now();
    measured m;
    m.value = kernel(in.H.get(), in.X.get());
    const auto t1 = clock_type::now();
    m.peak = peak_since(base);
    m.seconds = seconds_between(t0, t1);
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Of four sorted values this takes the third; v must not be empty.
    return v[v.size() / 2];
}

double side_by_side::paired_ratio(std::size_t a, std::size_t b) const
{
    std::vector<double> r;
    for (std::size_t i = 0; i < times[a].size() && i < times[b].size(); ++i)
        r.push_back(times[a][i] / times[b][i]);
    return r.empty() ? std::nan("") : median(r);
}

side_by_side measure(const bench_problem& p, int repeats, const std::vector<kernel_fn>& kernels,
                     const exp_floor_call* floor)
{
    std::vector<std::vector<double>> times(kernels.size());
    std::vector<double> floor_s;
    side_by_side m = {std::vector<measured>(kernels.size()), 0.0, {}};
    double total = 0.0;
    // A repeats of 1 gives exactly one round. Above 1, rounds of 10 ms go on to about 50; the 401
    // limits only this extension, not a larger repeats.
    for (int r = 0; r < repeats || (repeats > 1 && total < 0.5 && r < 401); ++r) {
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            if (!kernels[k])
                continue;
            m.runs[k] = run_once(p, kernels[k]);
            times[k].push_back(m.runs[k].seconds);
            total += m.runs[k].seconds;
        }
        if (floor != nullptr) {
            floor_s.push_back(exp_floor_once(p, *floor));
            total += floor_s.back();
        }
    }
    for (std::size_t k = 0; k < kernels.size(); ++k)
        if (kernels[k])
            m.runs[k].seconds = median(times[k]);
    m.floor_seconds = floor != nullptr ? median(floor_s) : 0.0;
    m.times = std::move(times);
    return m;
}
