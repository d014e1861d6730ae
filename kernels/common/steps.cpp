/*
 * Makes and checks a draw's noise, and recovers the logarithm of a row sum too small for row_log
 * to use directly.
 */
#include "kernels/common/steps.h"

#include <cmath>

double noise_energy(const std::complex<double>* n, int Mp)
{
    double e = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double q = std::norm(n[k]);
        // run_draws takes the energy before the draw's batch, so a NaN stops the call before its
        // row sums.
        if (std::isnan(q))
            throw call_error("NaN occours 1.");
        e = e + q;
    }
    return e;
}

namespace {
const char* const noise_memory = "not enough memory for the noise vector";
} // namespace

std::unique_ptr<std::complex<double>[]> new_noise_vector(std::ptrdiff_t Mp)
{
    std::unique_ptr<std::complex<double>[]> n;
    guarded_creation([&] { n.reset(new std::complex<double>[Mp]()); }, noise_memory);
    return n;
}

void plan_noise_vector(memory_plan& plan, std::ptrdiff_t Mp)
{
    plan.add(noise_memory, sizeof(std::complex<double>), {Mp});
}

double underflowed_log(const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp,
                       column_filter keep)
{
    const double inf = HUGE_VAL;
    double d_min = inf;
    for (int j = 0; j < L; ++j) {
        if (!keep.keeps(i, j))
            continue;
        const double d = pair_distance(S[i], S[j], n, Mp);
        // A NaN fails every comparison, so the minimum below would silently pass over it.
        if (std::isnan(d))
            return d;
        if (d < d_min)
            d_min = d;
    }
    // Returning here avoids inf - inf = NaN below.
    if (d_min == inf)
        return std::log(0.0);
    // inf - d_min is inf and adds exp(-inf) = +0.
    double s = 0.0;
    // Distances 800 and 801 give s = 1 + exp(-1) = 1.3679 and the result -800 + 0.3133 =
    // -799.6867.
    for (int j = 0; j < L; ++j)
        if (keep.keeps(i, j))
            s = s + keep.term(j, std::exp(-(pair_distance(S[i], S[j], n, Mp) - d_min)));
    return -d_min + std::log(s);
}
