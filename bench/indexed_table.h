// What the engines take, built as a kernel builds it: the received table of
// a workload at a noise power, its packed copy, the culling index in the
// channel's frame, and one draw of noise from the benchmark's seed, split
// into parts, with N >= every |part|.
#pragma once

#include "bench/workloads.h"
#include "core/received_table.h"
#include "simd/culling/cull_index.h"
#include "simd/engine/packed_table.h"

#include <memory>
#include <vector>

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
    indexed_table(const bench_problem& p, double noise_power);
};
