/*
 * Turns the sizes and doubles a host passes into checked ints, labels and priors, or throws a
 * refusal that names the input. Each check tests in a fixed order and stops at its first failure,
 * so the order decides which text the user sees. Doubles are tested for finiteness and range
 * before they are cast, since casting one that int cannot hold is undefined. Some checks rely on
 * earlier ones: check_distinct_labels uses the output of read_labels as indices, and
 * check_sent_priors that of read_sent. Output arrays may be partly written when a refusal is
 * thrown.
 */
#include "core/call_checks.h"

#include "core/errors.h"
#include "core/quadrature_limits.h"

#include <algorithm>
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
    // The longest %.17g text of a double takes 24 characters, so 64 bytes are ample; vsnprintf
    // would cut a longer text short.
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
    // Seventeen significant digits tell any two doubles apart, so a label just off an integer is
    // not shown as that integer.
    return printed("%.17g", v);
}

std::string at(int i, const input_names& names, const char* what = "labels")
{
    // The position i is 0-based for both hosts: i = 0 reads labels[0] in Python and labels(1) in
    // MATLAB.
    return names.zero_based ? what + ("[" + std::to_string(i) + "]") : what + ("(" + std::to_string(i + 1) + ")");
}

std::string named(const char* name, const char* text) { return std::string(name) + text; }

} // namespace

void check_channel_sizes(std::size_t M, std::size_t N, const input_names& names)
{
    if (N == 0)
        refuse(named(names.H, " must have at least one column"));
    // M and N are tested singly before their product, so the product stays below 2^62 and cannot
    // wrap a 64-bit size_t. M = 0 passes here.
    if (M >= index_limit || N >= index_limit || M * N >= index_limit)
        refuse(named(names.H, " must have fewer than 2^31 elements"));
}

void check_candidate_sizes(std::size_t K, std::size_t columns, std::size_t N, const input_names& names)
{
    if (K == 0)
        refuse(named(names.X, " must have at least one row"));
    if (columns < N)
        refuse(named(names.X, " must have at least as many columns as ") + names.H);
    // Only the first N columns count towards the limit; columns beyond them are allowed and left
    // out of the product.
    if (K >= index_limit || K * N >= index_limit)
        refuse(named(names.X, " must have fewer than 2^31 elements in the columns of ") + names.H);
}

int checked_Ns(double Ns, int N, const input_names& names)
{
    // The limits apply to the truncated value: 2.7 gives 2, 0.9 is refused, and N + 0.5 still
    // gives N.
    if (!std::isfinite(Ns) || std::trunc(Ns) < 1.0 || std::trunc(Ns) > N)
        refuse(named(names.Ns, " must be finite and between 1 and the number of columns of ") + names.H);
    return static_cast<int>(Ns);
}

int checked_sim_num(double sim_num)
{
    // The sign is tested before truncation, so -0.5 is refused although it would truncate to 0,
    // while 0.5 gives 0.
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
        // The finiteness test is needed beside the integer test, because an infinity equals its
        // own truncation.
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
        // Labels serve as indices into first, so they must already lie in 0..L-1, as read_labels
        // ensures. For labels 2, 0, 2 the third finds first[2] = 0, and the refusal names
        // positions 0 and 2 in the host's counting. L labels that pass are therefore a permutation
        // of 0..L-1.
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
    // The integer test precedes the sign test, so -1.5 gets the integer message and -1 the
    // negative one.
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
    // Finite entries can still add up to infinity, which fails this comparison too and is shown as
    // Inf. Priors that pass are kept as given, not rescaled to sum to exactly 1.
    if (!(std::fabs(sum - 1.0) <= prob_sum_tolerance))
        refuse("probs must sum to 1 within 1e-9, not " + shown(sum));
}

int checked_draws(double draws)
{
    // As with Ns, the lower limit applies after truncation: 1.9 gives 1 draw and 0.9 is refused.
    if (!std::isfinite(draws) || std::trunc(draws) < 1.0 || draws >= static_cast<double>(index_limit))
        refuse("draws must be finite, at least 1 and below 2^31");
    return static_cast<int>(draws);
}

int checked_batches(double batches, int draws)
{
    // Unlike draws, a fractional count is refused rather than truncated. With a single draw no
    // value passes, since 2 already exceeds it.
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
    // A negative node count means the grid is above the cap. For q = 4 and Mp = 7 the grid has
    // 4^14 = 268,435,456 nodes, above 2^24 = 16,777,216. The message computes the power in double,
    // because the count may not fit an int.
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
    // Exactly one of the two is set by now, so batches without draws means batches with
    // quadrature.
    if (batches && !draws)
        refuse("batches need draws: the quadrature rule is deterministic and has no standard error");
}

void check_sample_sizes(std::size_t M, std::size_t n)
{
    if (n == 0)
        refuse("Y must have at least one column (sample)");
    // M = 0 passes here; check_receive_dimensions refuses it later through Mp.
    if (M >= index_limit || n >= index_limit || M * n >= index_limit)
        refuse("Y must have fewer than 2^31 elements");
}

void check_measured_channel_rows(std::size_t rows, std::size_t M)
{
    if (rows != M)
        refuse("channel must have as many rows as Y, " + std::to_string(M) + ", not " + std::to_string(rows));
}

void check_receive_dimensions(int Mp, int T)
{
    if (Mp < 1)
        refuse("Y must have at least T = " + std::to_string(T) + " rows, one receive dimension in each channel use");
}

void check_sent_count(std::size_t count, bool is_vector, int n)
{
    // The count comes first, so a 2 x 2 matrix beside four samples passes it and is refused for
    // its shape.
    if (count != static_cast<std::size_t>(n))
        refuse("sent must have one element for each of the n = " + std::to_string(n) + " samples (columns of Y), not " +
               std::to_string(count));
    if (!is_vector)
        refuse("sent must be a vector, not a matrix");
}

void read_sent(const double* v, int n, int L, int* sent, const input_names& names)
{
    // With L = 4, a 1-based host may send 1 to 4 and a 0-based one 0 to 3; both are stored as 0 to
    // 3.
    const int first = names.zero_based ? 0 : 1;
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(v[k]) || v[k] != std::trunc(v[k]))
            refuse("sent must be integers: " + at(k, names, "sent") + " is " + shown(v[k]));
        if (v[k] < first || v[k] > L - 1 + first)
            refuse("sent must be from " + std::to_string(first) + " to " + (first == 0 ? "L - 1 = " : "L = ") +
                   std::to_string(L - 1 + first) + ", the candidates: " + at(k, names, "sent") + " is " + shown(v[k]));
        sent[k] = static_cast<int>(v[k]) - first;
    }
}

void check_sent_priors(const int* sent, int n, const double* probs, const input_names& names)
{
    // sent is 0-based here and indexes probs directly; the message adds the host's base back. For
    // MATLAB, sent[3] = 2 with a zero prior reads "sent(4) is 3, and probs(3) is 0".
    for (int k = 0; k < n; ++k)
        if (!(probs[sent[k]] > 0.0))
            refuse("a sent candidate must have a positive prior: " + at(k, names, "sent") + " is " +
                   std::to_string(sent[k] + (names.zero_based ? 0 : 1)) + ", and " + at(sent[k], names, "probs") +
                   " is 0");
}

void check_noise_matrix_size(std::size_t rows, std::size_t cols, std::size_t M)
{
    if (rows != M || cols != M)
        refuse("noise must be an M x M = " + std::to_string(M) + " x " + std::to_string(M) +
               " matrix (M the rows of Y), not " + std::to_string(rows) + " x " + std::to_string(cols));
}

double checked_s(double s)
{
    if (!std::isfinite(s) || !(s > 0.0))
        refuse(std::string(s_choice_message) + ", not " + shown(s));
    return s;
}

int checked_sample_batches(double batches, int samples)
{
    // The upper limit is the number of samples used, which exclusion can make smaller than the
    // columns of Y.
    if (!std::isfinite(batches) || batches != std::trunc(batches) || batches < 2.0 || batches > samples)
        refuse("batches must be an integer from 2 to the number of samples used, " + std::to_string(samples) +
               ", not " + shown(batches));
    return static_cast<int>(batches);
}

int used_samples(const bool* finite, int n, bool exclude, const input_names& names)
{
    int used = 0;
    for (int k = 0; k < n; ++k) {
        // With exclude, every sample may be left out and 0 returned; check_sample_count then
        // refuses it.
        if (!finite[k] && !exclude)
            refuse("Y must be finite in its used rows: sample " + std::to_string(k + (names.zero_based ? 0 : 1)) +
                   " has a NaN or an infinite entry ('nonfinite', 'exclude' leaves such samples out)");
        used += finite[k] ? 1 : 0;
    }
    return used;
}

void check_sample_count(int used, int channel_needed, int noise_needed)
{
    // At least one sample is needed even when nothing is estimated, and then no reason is given.
    const int needed = std::max(1, std::max(channel_needed, noise_needed));
    if (used >= needed)
        return;
    std::string why = "";
    if (noise_needed == needed)
        why = " to estimate the noise";
    // This test comes second so that a tie can name both estimates. With 4 needed for the channel,
    // 6 for the noise and 5 used, only the noise is named: "6 are needed to estimate the noise,
    // and 5 are used".
    if (channel_needed == needed)
        why = noise_needed == needed ? " to estimate the channel and the noise" : " to estimate the channel";
    refuse("too few samples: " + std::to_string(needed) + (needed == 1 ? " is" : " are") + " needed" + why + ", and " +
           std::to_string(used) + (used == 1 ? " is" : " are") + " used");
}
