// Timing of kernels on a workload: one run, rounds of several kernels in
// turn, medians and paired ratios.
#pragma once

#include "bench/workloads.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

using clock_type = std::chrono::steady_clock;

double seconds_between(clock_type::time_point t0, clock_type::time_point t1);

struct measured {
    double seconds;
    double value;
    std::size_t peak;   // peak bytes the run allocated
};

using kernel_fn = std::function<double(complex_row_matrix, complex_row_matrix)>;

// One run of kernel(H, X) on fresh matrices, after std::srand(noise_seed).
measured run_once(const bench_problem& p, const kernel_fn& kernel);

// The median of v (its upper median for an even size).
double median(std::vector<double> v);

// The exp floor's call: the plain kernel's arguments at noise_power, for
// draws draws (0: the bound).
struct exp_floor_call {
    double noise_power;
    int draws;
};

// The kernels of a measure, each run's seconds by round, the medians.
struct side_by_side {
    std::vector<measured> runs;                // seconds: the median
    double floor_seconds;                      // the exp floor's median, 0 without it
    std::vector<std::vector<double>> times;    // every round's, per kernel
    // The median over the rounds of kernel a's time over kernel b's in the
    // same round: two runs back to back share the machine's spell, so the
    // ratio of a pair scatters less than the ratio of two medians. NaN where
    // either kernel was not run.
    double paired_ratio(std::size_t a, std::size_t b) const;
};

// The kernels and (where floor is given) the exp floor in turn, round
// after round, so that a slower or faster spell of the machine falls on
// all alike: at least `repeats` rounds, and for short kernels until half a
// second has passed (at most 401); medians. A null kernel is not run.
side_by_side measure(const bench_problem& p, int repeats, const std::vector<kernel_fn>& kernels,
                     const exp_floor_call* floor);
