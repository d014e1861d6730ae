// The benchmark's options, as main reads them from the command line.
#pragma once

#include "simd/dispatch/simd_path.h"

#include <string>
#include <vector>

struct bench_options {
    simd_path path = simd_path::generic;   // the fast kernels' path
    bool check = false;                    // one short run, bits only
    bool large = false;                    // the L = 65,536 workloads
    bool gmi = false;                      // the bit metric alone
    bool calibrate = false;                // the engines' costs
    bool rates = false;                    // the rates against the uniform kernels
    bool mmse = false;                     // the MMSE kernel against sorvane's
    bool measured = false;                 // the measured rates against sorvane's
    int rounds = 0;                        // 0: the mode's own count
    std::vector<double> only_snr;          // empty: the mode's SNRs
    std::string only_workload;             // a prefix of the workloads' names
};

// The rounds of a timed row: --rounds N, else 1 for a check, 3 for the
// large workloads and 5 for the others.
inline int repeats_of(const bench_options& o)
{
    return o.rounds > 0 ? o.rounds : o.check ? 1 : o.large ? 3 : 5;
}
