// The table of the Monte Carlo and bound kernels on the engines: the plain
// kernel, the row-sum engine alone, the automatic choice and forced culling
// on the same inputs, their times, ratios, peak memory and bits.
#pragma once

#include "bench/options.h"
#include "bench/targets.h"
#include "bench/workloads.h"

#include <vector>

// The rows of every workload (whose name starts with o.only_workload), the
// bound and then Monte Carlo, at every SNR of snrs; the verdict on the
// bits; outside a check the speed targets, appended to targets and printed.
// True if every result is bit-identical. With o.large, the plain kernel on
// sampled rows only and no exp floor.
bool engine_table(const bench_options& o, const std::vector<workload>& workloads, const std::vector<double>& snrs,
                  target_list& targets);

const char* engine_name(sum_engine e);
