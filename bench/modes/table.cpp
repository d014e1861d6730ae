/*
 * Runs the engine table, then the bit-metric tables, and returns 0 only if both pass.
 */
#include "bench/engine_table.h"
#include "bench/modes/modes.h"

int table_mode(const bench_options& o)
{
    const std::vector<double> snrs = !o.only_snr.empty() ? o.only_snr
                                     : o.check         ? std::vector<double>{-5.0, 30.0}
                                                       : std::vector<double>{-5.0, 10.0, 20.0, 30.0, 40.0};
    target_list targets;
    const bool identical = engine_table(o, table_workloads(), snrs, targets);
    // Called outside the && below, so these tables still print after the engine table fails.
    const bool gmi_ok = gmi_tables(o);
    return identical && gmi_ok ? 0 : 1;
}
