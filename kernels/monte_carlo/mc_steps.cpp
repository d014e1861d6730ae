/*
 * Supplies the out-of-line steps around the pair sums: the noise energy of a draw, the noise
 * vector, the logarithm of a row whose sum underflowed, and the final scaling of the accumulated
 * sums into bits.
 */
#include "kernels/monte_carlo/mc_steps.h"

#include "core/ln2.h"

#include <cmath>
#include <iostream>

double noise_energy(const std::complex<double>* n, int Mp)
{
    double e = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double q = std::norm(n[k]);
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

// Distances 800 and 801 give d_min = 800 and s = 1 + 0.368, so the result is -800 + 0.313 =
// -799.687, where the plain sum would have given ln 0.
double underflowed_row_log(const complex_row_matrix S, int i, const std::complex<double>* n,
                           int L, int Mp)
{
    const double inf = HUGE_VAL;
    double d_min = inf;
    for (int j = 0; j < L; ++j) {
        const double d = pair_distance(S[i], S[j], n, Mp);
        if (std::isnan(d))
            return d;
        if (d < d_min)
            d_min = d;
    }
    if (d_min == inf)
        return std::log(0.0);
    // inf - d_min is inf and adds exp(-inf) = +0.
    double s = 0.0;
    for (int j = 0; j < L; ++j)
        s = s + std::exp(-(pair_distance(S[i], S[j], n, Mp) - d_min));
    return -d_min + std::log(s);
}

// One operation per step fixes the rounding. With A = -40, E = 20, sim_num = 10, L = 4, T = 1 and
// Ns * bits = 2, t2 is -1, t3 is 2, t4 is 1 and the result is 2 - 1.443 = 0.557.
double mutual_info_result(double A, double E, int sim_num, int L, int T, int Ns, int bits)
{
#if defined(_WIN32)
    const double ln2 = std::log(2.0);
#else
    const double ln2 = ln_2;
#endif
    const double draws = static_cast<double>(sim_num);
    const double t1 = A / draws;
    const double t2 = t1 / static_cast<double>(L);
    const double t3 = E / draws;
    const double t4 = t3 + t2;
    const double t5 = static_cast<double>(T) * ln2;
    const double t6 = t4 / t5;
    const double result = static_cast<double>(Ns * bits) - t6;
    // Both NaN checks only print; the NaN is still returned, unlike in noise_energy, which throws.
    if (std::isnan(t1))
        std::cout << "Nan occours 2." << std::endl;
    if (std::isnan(result))
        std::cout << "Nan occours 3." << std::endl;
    return result;
}
