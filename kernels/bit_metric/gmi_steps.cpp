/*
 * Turns the per-bit totals of a whole run into per-bit rates and their sum per channel use,
 * reporting NaN on the console without ending the call.
 */
#include "kernels/bit_metric/gmi_steps.h"

#include "core/console.h"
#include "core/ln2.h"

#include <cmath>

double gmi_result(const double* G, int m, int sim_num, int L, int T, double* per_bit)
{
    const double ln2 = result_ln2();
    const double draws = static_cast<double>(sim_num);
    bool mean_is_nan = false;
    double sum = 0.0;
    for (int k = 0; k < m; ++k) {
        // With L = 4, 10 draws and G[k] = 40 ln 2, the steps give 4 ln 2, ln 2 and 1, so the bit's
        // rate is 0.
        const double t1 = G[k] / draws;
        const double t2 = t1 / static_cast<double>(L);
        const double t3 = t2 / ln2;
        per_bit[k] = 1.0 - t3;
        sum = sum + per_bit[k];
        if (std::isnan(t1))
            mean_is_nan = true;
    }
    const double result = sum / static_cast<double>(T);
    if (mean_is_nan)
        write_line("Nan occours 2.");
    if (std::isnan(result))
        write_line("Nan occours 3.");
    return result;
}
