#include "kernels/bit_metric/gmi_steps.h"

#include "core/ln2.h"

#include <iostream>

double underflowed_bit_log(const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp,
                           const int* labels, int mask)
{
    const double inf = HUGE_VAL;
    double d_min = inf;
    for (int j = 0; j < L; ++j) {
        if (((labels[i] ^ labels[j]) & mask) != 0)
            continue;
        const double d = pair_distance(S[i], S[j], n, Mp);
        if (std::isnan(d))
            return d;
        if (d < d_min)
            d_min = d;
    }
    if (d_min == inf)
        return std::log(0.0);
    double s = 0.0;
    for (int j = 0; j < L; ++j)
        if (((labels[i] ^ labels[j]) & mask) == 0)
            s = s + std::exp(-(pair_distance(S[i], S[j], n, Mp) - d_min));
    return -d_min + std::log(s);
}

double gmi_result(const double* G, int m, int sim_num, int L, int T, double* per_bit)
{
#if defined(_WIN32)
    const double ln2 = std::log(2.0);
#else
    const double ln2 = ln_2;
#endif
    const double draws = static_cast<double>(sim_num);
    bool mean_is_nan = false;
    double sum = 0.0;
    for (int k = 0; k < m; ++k) {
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
        std::cout << "Nan occours 2." << std::endl;
    if (std::isnan(result))
        std::cout << "Nan occours 3." << std::endl;
    return result;
}
