// The checks of a call that every host makes (the MEX gateway and the Python
// module), with their one set of texts. Each host calls them in its own
// order, after its own checks of the inputs' kinds; each refusal is a
// `refusal` carrying its text.
#pragma once

#include "core/dimensions.h"

#include <cstddef>

// The refusal of a complex scalar input of sorvane and sorvane_gmi, and of
// sorvane_floor.
constexpr const char* monte_carlo_real_message = "noise_power,Ns,and sim_num must be real";
constexpr const char* bound_real_message = "noise_power and Ns must be real";

// The names that a host's refusals give the inputs, and how they show a
// position in the labels: labels(i) counting from 1 for MATLAB and Octave,
// labels[i] counting from 0 for Python.
struct input_names {
    const char* H;
    const char* X;
    const char* Ns;
    bool zero_based;
};
constexpr input_names mex_names = {"chnl_eq", "sym_mod_mat", "Ns", false};
constexpr input_names python_names = {"H", "X", "ns", true};

// The host's arrays are indexed with 32-bit element indices: every size and
// every product of sizes that is read stays below 2^31.
constexpr std::size_t index_limit = std::size_t(1) << 31;

// chnl_eq of M x N: at least one column, and M, N and M*N below 2^31.
void check_channel_sizes(std::size_t M, std::size_t N, const input_names& names = mex_names);

// sym_mod_mat of K x `columns` beside chnl_eq's N columns: at least one row,
// at least N columns, and K and K*N below 2^31.
void check_candidate_sizes(std::size_t K, std::size_t columns, std::size_t N,
                           const input_names& names = mex_names);

// trunc(Ns), refused unless Ns is finite and 1 <= trunc(Ns) <= N.
int checked_Ns(double Ns, int N, const input_names& names = mex_names);

// trunc(sim_num), refused unless sim_num is finite and 0 <= sim_num < 2^31.
int checked_sim_num(double sim_num);

// The dimensions derived from the checked sizes (derive_entry_dimensions),
// refused where 2^(N'*bits) would not stay below 2^31 candidates (implied by
// the size checks, N'*bits <= log2 K < 31; kept so that the candidate count
// can never overflow).
entry_dimensions checked_dimensions(int M, int N, int K, int Ns, const input_names& names = mex_names);

// The labels of sorvane_gmi, after the host's checks of their kind: their
// count is L, and the host tells whether they form a vector (at most one
// dimension above 1).
void check_label_count(std::size_t count, int L);
void check_label_shape(bool is_vector);
// labels[i] = v[i], i = 0..L-1 in order, each refused unless an integer
// from 0 to L - 1 (its index and value named).
void read_labels(const double* v, int L, int* labels, const input_names& names = mex_names);
// Refuses the first label seen twice, naming both places; `first` (L ints)
// is the work space of where each value was first seen.
void check_distinct_labels(const int* labels, int L, int* first, const input_names& names = mex_names);

// The inputs of sorvane_rates. The priors: their count is L; probs[i] =
// v[i], each refused unless finite and not negative (its index and value
// named), and the whole refused unless their sum (in increasing index from
// +0) is within prob_sum_tolerance of 1.
constexpr double prob_sum_tolerance = 1e-9;
void check_prob_count(std::size_t count, int L);
void read_probs(const double* v, int L, double* probs, const input_names& names = mex_names);
// trunc(draws), refused unless finite and 1 <= trunc(draws) < 2^31.
int checked_draws(double draws);
// The batches of `draws` draws: an integer from 2 to draws.
int checked_batches(double batches, int draws);
// Q points per real dimension: an integer from 1 to quadrature_points_max,
// refused where Q^(2M') passes quadrature_nodes_max (the message gives the
// count asked for).
int checked_quadrature(double Q, int Mp);
// The noise of a call: refused unless exactly one of draws and quadrature
// is given, and batches only with draws.
void check_noise_choice(bool draws, bool quadrature, bool batches);

// The seed of sorvane_seed (srand takes an unsigned int of 32 bits), and the
// refusals of a seed that the MEX and the Python checks share.
constexpr double seed_max = 4294967295.0;
constexpr const char* seed_real_message = "seed must be real";
constexpr const char* seed_integer_message = "seed must be an integer";
constexpr const char* seed_negative_message = "seed must not be negative";
constexpr const char* seed_too_large_message = "seed must be at most 2^32 - 1 = 4294967295";
// The seed of a real scalar, refused unless finite, an integer, not
// negative and at most seed_max.
unsigned checked_seed_value(double seed);

// The inputs of sorvane_measured, after the host's checks of their kinds.
// Its names: the channel's columns are the candidates' where no channel is
// given, so `H` names the channel or the candidates, as the call has it.
constexpr input_names measured_mex_names = {"channel", "sym_mod_mat", "Ns", false};
constexpr input_names measured_python_names = {"channel", "X", "ns", true};
// The texts of the options' values that each host checks itself.
constexpr const char* channel_finite_message = "channel must be finite";
constexpr const char* noise_finite_message = "noise must be finite";
constexpr const char* noise_hermitian_message =
    "noise must be Hermitian: each entry the conjugate of its mirror entry within 1e-12 times the largest";
constexpr const char* noise_choice_message =
    "noise must be 'full', 'diagonal', 'scalar' or an M x M matrix (M the rows of Y)";
constexpr const char* s_choice_message = "s must be a positive finite real scalar or 'optimise'";
constexpr const char* nonfinite_choice_message = "nonfinite must be 'refuse' or 'exclude'";
// Y of M x n: at least one column (sample), and n and M*n below 2^31.
void check_sample_sizes(std::size_t M, std::size_t n);
// The channel of `rows` x `cols` beside Y's M rows: as many rows.
void check_measured_channel_rows(std::size_t rows, std::size_t M);
// Y's rows give at least one receive dimension in each channel use:
// M' = Nr T >= 1, i.e. M >= T.
void check_receive_dimensions(int Mp, int T);
// sent beside the n samples: n elements forming a vector.
void check_sent_count(std::size_t count, bool is_vector, int n);
// sent[k] = v[k] less 1 (less 0 for a 0-based host), k = 0..n-1 in order,
// each refused unless an integer naming one of the L candidates (its index
// and value named).
void read_sent(const double* v, int n, int L, int* sent, const input_names& names = measured_mex_names);
// Refuses the first sample whose sent candidate has a prior of 0.
void check_sent_priors(const int* sent, int n, const double* probs, const input_names& names = measured_mex_names);
// The noise matrix of `rows` x `cols`: M x M, M the rows of Y.
void check_noise_matrix_size(std::size_t rows, std::size_t cols, std::size_t M);
// s, refused unless positive and finite.
double checked_s(double s);
// The batches of `samples` used samples: an integer from 2 to samples.
int checked_sample_batches(double batches, int samples);
// The samples used, from finite[k] (whether sample k's used rows are all
// finite): with exclude, the count of the finite ones; without, every
// sample, the first that is not finite refused by its index.
int used_samples(const bool* finite, int n, bool exclude, const input_names& names = measured_mex_names);
// Refuses `used` samples where fewer than one, `channel_needed` (the
// channel estimated, else 0) or `noise_needed` (the noise estimated, else
// 0) are needed.
void check_sample_count(int used, int channel_needed, int noise_needed);
