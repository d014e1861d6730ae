#include "noise/gauss_hermite.h"

#include <cmath>

namespace {

// pi^(-1/4), the value of the first orthonormal Hermite polynomial.
constexpr double pi_quarter = 0.7511255444649425;
constexpr double sqrt_pi = 1.7724538509055159;

// The orthonormal Hermite polynomial p_Q(z) of the weight exp(-x^2) and its
// derivative, by the recurrence
//   p_j = z sqrt(2/j) p_{j-1} - sqrt((j-1)/j) p_{j-2},  p_0 = pi^(-1/4),
//   p_Q' = sqrt(2Q) p_{Q-1}.
void hermite_value(int Q, double z, double& p, double& dp)
{
    double p1 = pi_quarter;
    double p2 = 0.0;
    for (int j = 1; j <= Q; ++j) {
        const double p3 = p2;
        p2 = p1;
        p1 = z * std::sqrt(2.0 / j) * p2 - std::sqrt((j - 1.0) / j) * p3;
    }
    p = p1;
    dp = std::sqrt(2.0 * Q) * p2;
}

// The classical starting value of the i-th largest root (i from 0), from
// the roots found before it (z holds them, largest first).
double starting_value(int Q, int i, const double* z)
{
    if (i == 0)
        return std::sqrt(2.0 * Q + 1.0) - 1.85575 * std::pow(2.0 * Q + 1.0, -1.0 / 6.0);
    if (i == 1)
        return z[0] - 1.14 * std::pow(static_cast<double>(Q), 0.426) / z[0];
    if (i == 2)
        return 1.86 * z[1] - 0.86 * z[0];
    if (i == 3)
        return 1.91 * z[2] - 0.91 * z[1];
    return 2.0 * z[i - 1] - z[i - 2];
}

} // namespace

// Newton's steps end when a step changes the root by at most 2^-51 of it
// (or 2^-1000 absolutely at 0); the weight w = 2 / p_Q'(z)^2 is taken at the
// root's final value.
void gauss_hermite(int Q, double* x, double* w)
{
    double roots[quadrature_points_max];
    const int half = (Q + 1) / 2;
    for (int i = 0; i < half; ++i) {
        double z = starting_value(Q, i, roots);
        // The middle root of an odd Q is 0 exactly.
        if (Q % 2 == 1 && i == half - 1)
            z = 0.0;
        double p = 0.0;
        double dp = 0.0;
        for (int step = 0; step < 100; ++step) {
            hermite_value(Q, z, p, dp);
            if (Q % 2 == 1 && i == half - 1)
                break;
            const double dz = p / dp;
            z = z - dz;
            if (std::fabs(dz) <= std::ldexp(std::fabs(z), -51) + std::ldexp(1.0, -1000))
                break;
        }
        hermite_value(Q, z, p, dp);
        roots[i] = z;
        const double weight = 2.0 / (dp * dp);
        x[i] = -z;
        x[Q - 1 - i] = z;
        w[i] = weight;
        w[Q - 1 - i] = weight;
    }
}

void scaled_weights(int Q, const double* w, double* scaled)
{
    for (int q = 0; q < Q; ++q)
        scaled[q] = w[q] / sqrt_pi;
}

double quadrature_node(std::int64_t t, int Q, int Mp, const double* x, const double* scaled,
                       std::complex<double>* n)
{
    double omega = 1.0;
    for (int k = 0; k < Mp; ++k) {
        const int q_re = static_cast<int>(t % Q);
        t /= Q;
        const int q_im = static_cast<int>(t % Q);
        t /= Q;
        n[k] = std::complex<double>(x[q_re], x[q_im]);
        omega = omega * scaled[q_re];
        omega = omega * scaled[q_im];
    }
    return omega;
}
