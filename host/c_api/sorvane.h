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

/* The next `count` draws of glibc's rand() from the generator. */
SORVANE_API int sorvane_glibc_rand(sorvane_generator* generator, int64_t count, int32_t* draws,
                                   sorvane_status* status);

#ifdef __cplusplus
}
#endif

#endif
