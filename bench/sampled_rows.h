// The plain kernel on sampled rows of a large table, where the whole of it
// takes hours.
#pragma once

#include "bench/workloads.h"

struct sampled_plain {
    double seconds;   // the plain kernel's time, estimated
    bool identical;   // every sampled row sum as the culling engine's
};

// The culling engine's sums of the lane groups that a sample of every
// 1,024th row takes (one draw for Monte Carlo, mc), each compared bit for
// bit with the plain row sum, and the plain kernel's time estimated from
// those rows' (its row sums are all but all of it).
sampled_plain plain_on_sampled_rows(const bench_problem& p, double noise_power, bool mc, simd_path path);
