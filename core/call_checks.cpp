#include "core/call_checks.h"

#include "core/errors.h"
#include "core/quadrature_limits.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

// printf's text of the arguments, by vsnprintf, which the C++ library's
// std::to_string calls too (so the plug-ins import nothing more).
std::string printed(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A label value as the messages show it.
std::string shown(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    return printed("%.17g", v);
}

std::string at(int i, const input_names& names, const char* what = "labels")
{
    return names.zero_based ? what + ("[" + std::to_string(i) + "]") : what + ("(" + std::to_string(i + 1) + ")");
}

std::string named(const char* name, const char* text) { return std::string(name) + text; }

} // namespace

void check_channel_sizes(std::size_t M, std::size_t N, const input_names& names)
{
    if (N == 0)
        refuse(named(names.H, " must have at least one column"));
    if (M >= index_limit || N >= index_limit || M * N >= index_limit)
        refuse(named(names.H, " must have fewer than 2^31 elements"));
}

void check_candidate_sizes(std::size_t K, std::size_t columns, std::size_t N, const input_names& names)
{
    if (K == 0)
        refuse(named(names.X, " must have at least one row"));
    if (columns < N)
        refuse(named(names.X, " must have at least as many columns as ") + names.H);
    if (K >= index_limit || K * N >= index_limit)
        refuse(named(names.X, " must have fewer than 2^31 elements in the columns of ") + names.H);
}

int checked_Ns(double Ns, int N, const input_names& names)
{
    if (!std::isfinite(Ns) || std::trunc(Ns) < 1.0 || std::trunc(Ns) > N)
        refuse(named(names.Ns, " must be finite and between 1 and the number of columns of ") + names.H);
    return static_cast<int>(Ns);
}

int checked_sim_num(double sim_num)
{
    if (!std::isfinite(sim_num) || sim_num < 0.0 || sim_num >= static_cast<double>(index_limit))
        refuse("sim_num must be finite, not negative and below 2^31");
    return static_cast<int>(sim_num);
}

entry_dimensions checked_dimensions(int M, int N, int K, int Ns, const input_names& names)
{
    const entry_dimensions d = derive_entry_dimensions(M, N, K, Ns);
    if (label_bits(Ns, d.T, d.bits) >= 31)
        refuse(named(names.X, " must give fewer than 2^31 candidates"));
    return d;
}

void check_label_count(std::size_t count, int L)
{
    if (count != static_cast<std::size_t>(L))
        refuse("labels must have one element for each of the L = " + std::to_string(L) + " candidates, not " +
               std::to_string(count));
}

void check_label_shape(bool is_vector)
{
    if (!is_vector)
        refuse("labels must be a vector, not a matrix");
}

void read_labels(const double* v, int L, int* labels, const input_names& names)
{
    for (int i = 0; i < L; ++i) {
        if (!std::isfinite(v[i]) || v[i] != std::trunc(v[i]))
            refuse("labels must be integers: " + at(i, names) + " is " + shown(v[i]));
        if (v[i] < 0.0 || v[i] > L - 1)
            refuse("labels must be from 0 to L - 1 = " + std::to_string(L - 1) + ": " + at(i, names) + " is " + shown(v[i]));
        labels[i] = static_cast<int>(v[i]);
    }
}

void check_distinct_labels(const int* labels, int L, int* first, const input_names& names)
{
    for (int i = 0; i < L; ++i)
        first[i] = -1;
    for (int i = 0; i < L; ++i) {
        if (first[labels[i]] >= 0)
            refuse("labels must be distinct: " + at(first[labels[i]], names) + " and " + at(i, names) + " are both " +
                   std::to_string(labels[i]));
        first[labels[i]] = i;
    }
}

unsigned checked_seed_value(double seed)
{
    if (!std::isfinite(seed))
        refuse("seed must be finite, not NaN or Inf");
    if (seed != std::trunc(seed))
        refuse(seed_integer_message);
    if (seed < 0.0)
        refuse(seed_negative_message);
    if (seed > seed_max)
        refuse(seed_too_large_message);
    return static_cast<unsigned>(seed);
}

void check_prob_count(std::size_t count, int L)
{
    if (count != static_cast<std::size_t>(L))
        refuse("probs must have one element for each of the L = " + std::to_string(L) + " candidates, not " +
               std::to_string(count));
}

void read_probs(const double* v, int L, double* p, const input_names& names)
{
    double sum = 0.0;
    for (int i = 0; i < L; ++i) {
        if (!std::isfinite(v[i]) || v[i] < 0.0)
            refuse("probs must be finite and not negative: " + at(i, names, "probs") + " is " + shown(v[i]));
        p[i] = v[i];
        sum = sum + v[i];
    }
    if (!(std::fabs(sum - 1.0) <= prob_sum_tolerance))
        refuse("probs must sum to 1 within 1e-9, not " + shown(sum));
}

int checked_draws(double draws)
{
    if (!std::isfinite(draws) || std::trunc(draws) < 1.0 || draws >= static_cast<double>(index_limit))
        refuse("draws must be finite, at least 1 and below 2^31");
    return static_cast<int>(draws);
}

int checked_batches(double batches, int draws)
{
    if (!std::isfinite(batches) || batches != std::trunc(batches) || batches < 2.0 || batches > draws)
        refuse("batches must be an integer from 2 to the number of draws, " + std::to_string(draws) + ", not " +
               shown(batches));
    return static_cast<int>(batches);
}

int checked_quadrature(double Q, int Mp)
{
    if (!std::isfinite(Q) || Q != std::trunc(Q) || Q < 1.0 || Q > quadrature_points_max)
        refuse("quadrature must be an integer from 1 to " + std::to_string(quadrature_points_max) +
               " points per real dimension, not " + shown(Q));
    const int q = static_cast<int>(Q);
    if (quadrature_node_count(q, Mp) < 0)
        refuse("quadrature: " + std::to_string(q) + " points in each of the " + std::to_string(2 * Mp) +
               " real receive dimensions give " + std::to_string(q) + "^" + std::to_string(2 * Mp) + " = " +
               printed("%.17g", std::pow(static_cast<double>(q), 2.0 * Mp)) + " nodes, above the cap of 2^24 = " +
               std::to_string(quadrature_nodes_max));
    return q;
}

void check_noise_choice(bool draws, bool quadrature, bool batches)
{
    if (draws && quadrature)
        refuse("give one of draws and quadrature, not both");
    if (!draws && !quadrature)
        refuse("give draws (random noise draws) or quadrature (the Gauss-Hermite rule's points per real dimension)");
    if (batches && !draws)
        refuse("batches need draws: the quadrature rule is deterministic and has no standard error");
}
