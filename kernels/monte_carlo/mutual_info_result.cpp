/*
 * Averages the two sums over the draws in single named steps; a NaN is reported on the console but
 * still returned.
 */
#include "kernels/monte_carlo/mutual_info_result.h"

#include "core/ln2.h"

#include <cmath>
#include "core/console.h"

double mutual_info_result(double A, double E, int sim_num, int L, int T, int Ns, int bits)
{
    const double ln2 = result_ln2();
    const double draws = static_cast<double>(sim_num);
    const double t1 = A / draws;
    const double t2 = t1 / static_cast<double>(L);
    const double t3 = E / draws;
    const double t4 = t3 + t2;
    const double t5 = static_cast<double>(T) * ln2;
    const double t6 = t4 / t5;
    const double result = static_cast<double>(Ns * bits) - t6;
    // With A = 0 and sim_num = 0 this is 0/0; the NaN carries on and sets off the second message
    // too.
    if (std::isnan(t1))
        write_line("Nan occours 2.");
    if (std::isnan(result))
        write_line("Nan occours 3.");
    return result;
}
