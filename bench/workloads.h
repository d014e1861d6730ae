// The benchmark's workloads: QAM on every transmit antenna of a seeded
// channel (tests/support/problems.h), T = 1, every candidate of the
// Cartesian product; the kernels' matrices made from them.
#pragma once

#include "core/complex_rows.h"
#include "kernels/common/options.h"
#include "tests/support/problems.h"

#include <vector>

struct workload {
    const char* name;
    int Nr, Nt;   // receive and transmit antennas (T = 1)
    int order;    // QAM order on every transmit antenna
    int draws;    // sorvane draws; 0: lower bound only
};

// A workload's channel and candidates, and the counts the kernels take.
struct bench_problem {
    problem rows;
    kernel_dims dims;
};

// The channel of seed 42 at unit signal power per receive antenna; with
// gray, the alphabet in Gray order (point k carries label k).
bench_problem make_bench_problem(const workload& w, bool gray = false);

// Candidate k carries label k: on a Gray-ordered alphabet, Gray labels.
std::vector<int> candidate_labels(int L);

// The seed of std::srand before each run, so that every run of a row draws
// the same noise.
const unsigned noise_seed = 2026;

// Fresh kernel matrices of a problem's rows.
struct matrices {
    complex_rows H, X;
    explicit matrices(const problem& p);
};

// The workloads of each table.
std::vector<workload> table_workloads();        // L = 256 and 4,096
std::vector<workload> large_workloads();        // L = 65,536, one draw
std::vector<workload> calibration_workloads();  // L = 4,096 and 65,536, one draw
std::vector<workload> gmi_workloads();          // Gray, L <= 256
std::vector<workload> gmi_cull_workloads();     // Gray, L = 4,096
