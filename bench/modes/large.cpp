/*
 * Runs the large workloads through one engine table, whose result alone sets the exit status.
 */
#include "bench/engine_table.h"
#include "bench/modes/modes.h"

int large_mode(const bench_options& o)
{
    const std::vector<double> snrs = !o.only_snr.empty() ? o.only_snr : std::vector<double>{-5.0, 10.0, 20.0, 30.0};
    target_list targets;
    return engine_table(o, large_workloads(), snrs, targets) ? 0 : 1;
}
