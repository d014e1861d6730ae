/* The plain C interface of the sorvane kernels, which the Python package
 * loads (ctypes). Only C types cross it: pointers, sizes, doubles, a code
 * and a status with the message. Every function returns a sorvane_code;
 * nothing else leaves it, whatever happens inside. Complex matrices are in
 * C order (row after row), each entry two doubles (real, imaginary). The
 * refusals name the inputs as Python does (H, X, ns, labels[i] from 0); a
 * result's buffer that is NULL is refused. */
#ifndef SORVANE_C_API_H
#define SORVANE_C_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define SORVANE_API __declspec(dllexport)
#else
#define SORVANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum sorvane_code {
    SORVANE_OK = 0,
    SORVANE_REFUSED = 1,   /* a value out of range: Python's ValueError */
    SORVANE_NO_MEMORY = 2, /* MemoryError */
    SORVANE_FAILED = 3,    /* RuntimeError */
    SORVANE_CANCELLED = 4  /* the cancel check said so: KeyboardInterrupt */
};

/* The link of a call: H (M x N) and the candidates X (K x X_cols), the noise
 * power per receive dimension and ns, as the plug-ins take them. */
typedef struct sorvane_link {
    const double* H;
    int64_t M;
    int64_t N;
    const double* X;
    int64_t K;
    int64_t X_cols;
    double noise_power;
    double ns;
} sorvane_link;

/* The state of glibc's rand() sequence, which the noise is drawn from: the
 * last 31 words and the place of the next. */
typedef struct sorvane_generator {
    uint32_t r[31];
    int32_t k;
} sorvane_generator;

/* The draws of a Monte Carlo call and the threads that share them: sim_num
 * (checked as the plug-ins check it), the generator the noise is drawn from
 * (left where the call's draws end, so that calls one after another draw
 * what consecutive plug-in calls draw), `workers` threads (at least 1;
 * every count gives the same bits), and the cancel check, called on the
 * calling thread between chunks of draws, some milliseconds of work apart
 * (NULL for none): a nonzero return ends the call with SORVANE_CANCELLED.
 * A call that takes the plain kernel (a rounding mode other than to
 * nearest, a NaN or an infinity in the received table, one candidate)
 * runs on the calling thread and asks no cancel check. */
typedef struct sorvane_draws {
    double sim_num;
    sorvane_generator* generator;
    int32_t workers;
    int (*cancel)(void* context);
    void* context;
} sorvane_draws;

/* The labels of the bit-wise rate: `count` values with `is_vector` nonzero
 * when they form a vector (at most one dimension above 1); values NULL for
 * the default labels (candidate i has label i). */
typedef struct sorvane_labels {
    const double* values;
    int64_t count;
    int32_t is_vector;
} sorvane_labels;

/* What a call reports besides its results: the text of a refusal or a
 * failure, and the lines the kernels wrote ("Nan occours 2."), each ended
 * with a newline, as much of them as the buffers hold. */
typedef struct sorvane_status {
    char message[512];
    char lines[512];
} sorvane_status;

/* The counts of a call's link, after its checks: transmit and receive
 * dimensions used (Np = ns*T, Mp = Nr*T), T, bits per transmit entry, the
 * candidates L = 2^(Np*bits) and the label bits m = log2 L. */
typedef struct sorvane_counts {
    int32_t Np;
    int32_t Mp;
    int32_t T;
    int32_t bits;
    int32_t L;
    int32_t m;
} sorvane_counts;

/* The version of the library, e.g. "1.4.0". */
SORVANE_API const char* sorvane_version(void);

/* Checks the link and gives its counts. */
SORVANE_API int sorvane_link_counts(const sorvane_link* link, sorvane_counts* counts, sorvane_status* status);

/* The generator after srand(seed): what sorvane_seed(seed) leaves; nothing
 * for a NULL generator. */
SORVANE_API void sorvane_seed_generator(uint32_t seed, sorvane_generator* generator);

/* The plug-in sorvane's mutual information. */
SORVANE_API int sorvane_mutual_information(const sorvane_link* link, const sorvane_draws* draws, double* mi,
                                           sorvane_status* status);

/* The plug-in sorvane_floor's bound. `workers` is checked as for the draws,
 * and the bound runs on the calling thread: its engine shares each
 * exponential between two rows. */
SORVANE_API int sorvane_lower_bound(const sorvane_link* link, int32_t workers, double* bound,
                                    sorvane_status* status);

/* The plug-in sorvane_gmi's rate and its m per-bit values (per_bit holds m
 * doubles; m from sorvane_link_counts). */
SORVANE_API int sorvane_gmi(const sorvane_link* link, const sorvane_draws* draws, const sorvane_labels* labels,
                            double* gmi, double* per_bit, sorvane_status* status);

/* The plug-in sorvane_mmse: sorvane's mutual information (its bits, from
 * the same draws) and the MMSE matrix of the input,
 *   E = (1/(L sim_num)) sum_t sum_i m_it m_it^H,
 * m_it the error of the posterior mean of candidate i's draw t, in the
 * units of X. E is the caller's buffer of Np x Np complex values (2 Np^2
 * doubles, C order, Np from sorvane_link_counts), written whole: Hermitian,
 * its diagonal real. */
SORVANE_API int sorvane_mmse(const sorvane_link* link, const sorvane_draws* draws, double* mi, double* E,
                             sorvane_status* status);

/* The options of sorvane_rates, the plug-in sorvane_rates's names:
 * - probs: the priors of the L candidates, `probs_count` values (checked:
 *   finite, not negative, summing to 1 within 1e-9); NULL for p_i = 1/L.
 * - the noise: `noise` says which of draws, quadrature and batches are
 *   given (SORVANE_DRAWS | SORVANE_QUADRATURE | SORVANE_BATCHES); exactly
 *   one of draws (Monte Carlo draws, each checked as the plug-in checks
 *   it) and quadrature (Q points per real receive dimension, Q^(2M') <=
 *   2^24 nodes), and batches (2 to draws) only with draws.
 * - rates: which rates (SORVANE_MI | SORVANE_GMI | SORVANE_BOUND); 0 gives
 *   the entropy alone.
 * - generator, workers, cancel and context as in sorvane_draws. With draws
 *   the generator is read and left where the draws end (on success); with
 *   quadrature it is neither read nor written and may be NULL. */
enum sorvane_noise_flags { SORVANE_DRAWS = 1, SORVANE_QUADRATURE = 2, SORVANE_BATCHES = 4 };
enum sorvane_rate_flags {
    SORVANE_MI = 1,
    SORVANE_GMI = 2,
    SORVANE_BOUND = 4
};

typedef struct sorvane_rate_options {
    const double* probs;
    int64_t probs_count;
    int32_t noise;
    double draws;
    double quadrature;
    double batches;
    int32_t rates;
    sorvane_generator* generator;
    int32_t workers;
    int (*cancel)(void* context);
    void* context;
} sorvane_rate_options;

/* The rates of sorvane_rates, in bits per channel use (entropy: H(p)/T);
 * a rate not asked for and a standard error without batches are NaN.
 * per_bit is the caller's buffer of m doubles (m from sorvane_link_counts),
 * written where the gmi is asked for, and may be NULL otherwise or for
 * m = 0. */
typedef struct sorvane_rates_result {
    double mi;
    double gmi;
    double ngmi;
    double bound;
    double entropy;
    double mi_se;
    double gmi_se;
    double ngmi_se;
    double* per_bit;
} sorvane_rates_result;

/* The plug-in sorvane_rates: the mutual information, the bit-metric rate
 * (gmi, per_bit, ngmi) and the bound of candidates sent with priors, from
 * one set of noise vectors; labels as in sorvane_gmi (read where given,
 * used for the gmi). */
SORVANE_API int sorvane_rates(const sorvane_link* link, const sorvane_rate_options* options,
                              const sorvane_labels* labels, sorvane_rates_result* result, sorvane_status* status);

/* The measured samples of sorvane_measured: Y, the n received vectors of M
 * entries as the rows of an n x M complex matrix (C order: sample k's M
 * entries together, the transpose of the plug-in's M x n Y); sent, the
 * candidate sent with each sample, `sent_count` values (0-based rows of X)
 * with `sent_is_vector` nonzero when they form a vector; X (K x X_cols)
 * and ns as in sorvane_link. */
typedef struct sorvane_samples {
    const double* Y;
    int64_t M;
    int64_t n;
    const double* sent;
    int64_t sent_count;
    int32_t sent_is_vector;
    const double* X;
    int64_t K;
    int64_t X_cols;
    double ns;
} sorvane_samples;

/* How the noise covariance Sigma of the auxiliary channel is had: the
 * sample covariance of the residuals, its diagonal, one variance (its
 * trace / M') for every dimension, or the matrix given. */
enum sorvane_noise_model {
    SORVANE_NOISE_FULL = 0,
    SORVANE_NOISE_DIAGONAL = 1,
    SORVANE_NOISE_SCALAR = 2,
    SORVANE_NOISE_GIVEN = 3
};

/* The options of sorvane_measured, the plug-in's names:
 * - channel: the M x N complex channel H (C order, channel_rows x
 *   channel_cols; its leading M' x N' block used, finite), or NULL for the
 *   least-squares estimate; N is channel_cols where given, else X_cols.
 * - noise: a sorvane_noise_model; with SORVANE_NOISE_GIVEN, noise_matrix
 *   is the M x M complex Sigma (C order; its leading M' x M' block used:
 *   finite, Hermitian, positive definite).
 * - probs: as in sorvane_rate_options (NULL for 1/L each); a sent
 *   candidate must have a positive prior.
 * - s: the metric's scaling q^s (positive, finite), or optimise_s nonzero
 *   for the s > 0 of the largest mi.
 * - batches: the standard errors' blocks of consecutive samples (2 to the
 *   samples used) where has_batches is nonzero.
 * - exclude: nonzero to leave out the samples with a NaN or an infinite
 *   entry in their used entries (and their sent values), zero to refuse
 *   them. */
typedef struct sorvane_measured_options {
    const double* channel;
    int64_t channel_rows;
    int64_t channel_cols;
    int32_t noise;
    const double* noise_matrix;
    int64_t noise_rows;
    int64_t noise_cols;
    const double* probs;
    int64_t probs_count;
    double s;
    int32_t optimise_s;
    double batches;
    int32_t has_batches;
    int32_t exclude;
} sorvane_measured_options;

/* What sorvane_measured gives, in bits per channel use: the rates, their
 * standard errors (NaN without batches), s taken and the count of samples
 * used; per_bit (m doubles), channel (Mp x Np complex values, C order) and
 * noise (Mp x Mp) are the caller's buffers, with the counts of
 * sorvane_measured_counts, written whole. */
typedef struct sorvane_measured_result {
    double mi;
    double gmi;
    double ngmi;
    double mi_se;
    double gmi_se;
    double ngmi_se;
    double s;
    int64_t samples;
    double* per_bit;
    double* channel;
    double* noise;
} sorvane_measured_result;

/* Checks the sizes of a sorvane_measured call, as it checks them, and
 * gives its counts. */
SORVANE_API int sorvane_measured_counts(const sorvane_samples* samples, const sorvane_measured_options* options,
                                        sorvane_counts* counts, sorvane_status* status);

/* The plug-in sorvane_measured: the rates of measured samples under the
 * Gaussian auxiliary channel CN(H x, Sigma / s), H and Sigma given or
 * estimated; labels as in sorvane_gmi. Runs on the calling thread. */
SORVANE_API int sorvane_measured(const sorvane_samples* samples, const sorvane_measured_options* options,
                                 const sorvane_labels* labels, sorvane_measured_result* result,
                                 sorvane_status* status);

/* The next `count` draws of glibc's rand() from the generator. */
SORVANE_API int sorvane_glibc_rand(sorvane_generator* generator, int64_t count, int32_t* draws,
                                   sorvane_status* status);

#ifdef __cplusplus
}
#endif

#endif
