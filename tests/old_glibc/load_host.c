/* A C host that loads the Linux plug-ins and prints, one line each, what a
 * fixed list of calls returns (bit patterns of the results, error texts and
 * the plug-ins' own standard-output lines, in order). Run on the build
 * machine and on an older glibc, the two outputs must be identical.
 * Usage: load_host PLUGIN_DIR */
#include "host/mex/stand_in/stand_in_host.h"

#include <dlfcn.h>
#include <math.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Loads seven plug-ins, builds one fixed set of inputs in main and passes chosen combinations to
   call, which runs a single entry point and prints its outcome under a label. An error report
   comes back by longjmp through host_error_jump, which is set just around the plug-in's call, and
   its text is then read from host_error_text. The order of the calls in main is part of the test:
   srand sets the generator state for whatever follows, so moving or adding a call can change later
   lines. */
typedef void (*mex_function)(int, mxArray**, int, const mxArray**);

/* Null means that no call is running; an error report then goes to stderr and aborts instead of
   jumping. */
extern jmp_buf* host_error_jump;
/* The size must match the definition beside mexErrMsgTxt, which cuts longer texts to 255
   characters. */
extern char host_error_text[256];

/* The library handle is never closed, because the returned function must stay mapped until the
   process ends. */
static mex_function load(const char* dir, const char* name)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    /* RTLD_NOW resolves every function at load time, so a symbol the older glibc lacks stops the
       run here with a message instead of in the middle of a call. RTLD_LOCAL keeps one plug-in's
       symbols from resolving another's references, which matters as all of them export the same
       entry name. */
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        printf("load %s: %s\n", name, dlerror());
        exit(1);
    }
    mex_function f = (mex_function)dlsym(handle, "mexFunction");
    if (f == NULL) {
        printf("load %s: no mexFunction\n", name);
        exit(1);
    }
    return f;
}

/* An M x N complex matrix from row-major parts. */
static mxArray* complex_matrix(int M, int N, const double* re, const double* im)
{
    mxArray* a = mxCreateDoubleMatrix(M, N, mxCOMPLEX);
    for (int j = 0; j < M; ++j)
        for (int c = 0; c < N; ++c) {
            /* The source is row-major and the mxArray column-major: for M = N = 2 the values 0.8,
               -0.3, 0.2, 1.1 are stored as 0.8, 0.2, -0.3, 1.1. */
            mxGetPr(a)[j + c * M] = re[j * N + c];
            mxGetPi(a)[j + c * M] = im[j * N + c];
        }
    return a;
}

static mxArray* scalar(double v)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(a)[0] = v;
    return a;
}

/* Printing the bit pattern shows a difference in the last place or in the sign of a zero, which
   rounded decimals could hide; 1.0 prints as 3ff0000000000000. */
static void print_bits(const char* label, const char* name, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    printf("%s, %s: %016llx\n", label, name, (unsigned long long)bits);
}

/* One call, as the host makes it; prints its result (a struct field by
 * field, a complex second output element by element) or its error. */
static void call(const char* label, mex_function f, int nlhs, int nrhs, const mxArray** prhs)
{
    /* Three slots cover the largest nlhs in the list, the sorvane_mmse call with three outputs; a
       larger nlhs needs a longer array. */
    mxArray* out[3] = {NULL, NULL, NULL};
    jmp_buf target;
    fflush(stdout);
    /* The direct return is 0 and runs the call; the longjmp in mexErrMsgTxt makes setjmp return 1,
       which leads to the else branch. */
    if (setjmp(target) == 0) {
        host_error_jump = &target;
        f(nlhs, out, nrhs, prhs);
        /* The target lives in this stack frame, so the pointer must be cleared before call
           returns, or a later error would jump into a dead frame. */
        host_error_jump = NULL;
        fflush(stdout);
        if (nlhs == 0) {
            printf("%s: done\n", label);
            return;
        }
        if (mxIsStruct(out[0])) {
            /* This f is the field index and hides the entry point, which is no longer needed once
               the call has returned. */
            for (int f = 0; f < mxGetNumberOfFields(out[0]); ++f) {
                const mxArray* v = mxGetFieldByNumber(out[0], 0, f);
                for (size_t k = 0; k < mxGetNumberOfElements(v); ++k) {
                    print_bits(label, mxGetFieldNameByNumber(out[0], f), mxGetPr(v)[k]);
                    if (mxIsComplex(v))
                        print_bits(label, mxGetFieldNameByNumber(out[0], f), mxGetPi(v)[k]);
                }
            }
            mxDestroyArray(out[0]);
            return;
        }
        double v = mxGetPr(out[0])[0];
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        printf("%s: %016llx (%.17g)\n", label, (unsigned long long)bits, v);
        /* Testing nlhs first keeps out[1] untouched when a single output was asked for. */
        for (size_t k = 0; nlhs > 1 && k < mxGetNumberOfElements(out[1]); ++k) {
            memcpy(&bits, &mxGetPr(out[1])[k], sizeof bits);
            /* A real second output is printed as per-bit rates and a complex one as E. The printed
               index is 1-based in column-major order, so E(3) of a 2 x 2 matrix is row 1, column
               2. */
            if (!mxIsComplex(out[1])) {
                printf("%s, per_bit(%u): %016llx\n", label, (unsigned)(k + 1), (unsigned long long)bits);
                continue;
            }
            uint64_t imag_bits;
            memcpy(&imag_bits, &mxGetPi(out[1])[k], sizeof imag_bits);
            printf("%s, E(%u): %016llx %016llx\n", label, (unsigned)(k + 1), (unsigned long long)bits,
                   (unsigned long long)imag_bits);
        }
    } else {
        host_error_jump = NULL;
        /* Flushing first puts lines the plug-in printed before its error ahead of the error line. */
        fflush(stdout);
        printf("%s: error \"%s\"\n", label, host_error_text);
    }
    mxDestroyArray(out[0]);
    mxDestroyArray(out[1]);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: load_host PLUGIN_DIR\n");
        return 2;
    }
    /* All plug-ins are loaded before the first call, so a missing one ends the run before any
       result is printed. */
    mex_function sorvane = load(argv[1], "sorvane.mexa64");
    mex_function sorvane_floor = load(argv[1], "sorvane_floor.mexa64");
    mex_function sorvane_seed = load(argv[1], "sorvane_seed.mexa64");
    mex_function sorvane_gmi = load(argv[1], "sorvane_gmi.mexa64");
    mex_function sorvane_rates = load(argv[1], "sorvane_rates.mexa64");
    mex_function sorvane_mmse = load(argv[1], "sorvane_mmse.mexa64");
    mex_function sorvane_measured = load(argv[1], "sorvane_measured.mexa64");

    /* A 2 x 2 channel and the 16 QPSK pairs; 16-QAM on h = 1. */
    const double h_re[] = {0.8, -0.3, 0.2, 1.1}, h_im[] = {0.1, 0.5, -0.6, 0.0};
    double x_re[32], x_im[32];
    const double q_re[] = {1, 1, -1, -1}, q_im[] = {1, -1, 1, -1};
    /* i / 4 picks the first entry of the pair and i % 4 the second: i = 6 gives (1 - 1i, -1 + 1i). */
    for (int i = 0; i < 16; ++i) {
        x_re[2 * i] = q_re[i / 4];
        x_im[2 * i] = q_im[i / 4];
        x_re[2 * i + 1] = q_re[i % 4];
        x_im[2 * i + 1] = q_im[i % 4];
    }
    double qam_re[16], qam_im[16];
    for (int i = 0; i < 16; ++i) {
        /* The levels are -3, -1, 1 and 3; their mean square is 5 in each part, so dividing by
           sqrt(10) gives the constellation mean energy 1. For i = 7 the point is (-1 + 3i) /
           sqrt(10). */
        qam_re[i] = (2 * (i / 4) - 3) / sqrt(10.0);
        qam_im[i] = (2 * (i % 4) - 3) / sqrt(10.0);
    }
    const double one = 1.0, zero = 0.0, pm1_re[] = {1, -1}, pm1_im[] = {0, 0};
    mxArray* H = complex_matrix(2, 2, h_re, h_im);
    mxArray* X = complex_matrix(16, 2, x_re, x_im);
    mxArray* h1 = complex_matrix(1, 1, &one, &zero);
    mxArray* pm1 = complex_matrix(2, 1, pm1_re, pm1_im);
    mxArray* qam16 = complex_matrix(16, 1, qam_re, qam_im);
    mxArray* np04 = scalar(0.4);
    mxArray* np01 = scalar(0.1);
    mxArray* np1 = scalar(1.0);
    mxArray* Ns1 = scalar(1);
    mxArray* Ns2 = scalar(2);
    mxArray* sim0 = scalar(0);
    mxArray* sim50 = scalar(50);
    mxArray* sim200 = scalar(200);
    mxArray* seed7 = scalar(7);
    mxArray* seed_half = scalar(0.5);
    /* Equal to Ns2 in value but stored as complex, so a different outcome comes from the storage
       alone. */
    mxArray* Ns_complex = mxCreateDoubleMatrix(1, 1, mxCOMPLEX);
    mxGetPr(Ns_complex)[0] = 2;

    const mxArray* floor_qpsk[] = {H, X, np04, Ns2};
    const mxArray* floor_pm1[] = {h1, pm1, np1, Ns1};
    const mxArray* floor_qam[] = {h1, qam16, np01, Ns1};
    const mxArray* mc_qpsk[] = {H, X, np04, Ns2, sim50};
    const mxArray* mc_qam[] = {h1, qam16, np01, Ns1, sim200};
    const mxArray* mc_none[] = {H, X, np04, Ns2, sim0};
    const mxArray* mc_complex[] = {H, X, np04, Ns_complex, sim50};

    call("sorvane_floor 2x2 QPSK pairs", sorvane_floor, 1, 4, floor_qpsk);
    call("sorvane_floor h=1 +-1", sorvane_floor, 1, 4, floor_pm1);
    call("sorvane_floor SISO 16-QAM", sorvane_floor, 1, 4, floor_qam);
    srand(7);
    call("sorvane seed 7, 2x2 QPSK pairs", sorvane, 1, 5, mc_qpsk);
    /* Same inputs with no srand in between, so this call starts from the generator state the
       previous one left. */
    call("sorvane next draws", sorvane, 1, 5, mc_qpsk);
    srand(11);
    call("sorvane seed 11, SISO 16-QAM", sorvane, 1, 5, mc_qam);
    call("sorvane sim_num 0", sorvane, 1, 5, mc_none);
    /* The four-input list lacks sim_num; further down, the five-input list goes to sorvane_floor,
       so each plug-in meets the other's argument count. */
    call("sorvane four inputs", sorvane, 1, 4, floor_qpsk);
    call("sorvane no output", sorvane, 0, 5, mc_qpsk);
    call("sorvane complex Ns", sorvane, 1, 5, mc_complex);
    call("sorvane_floor five inputs", sorvane_floor, 1, 5, mc_qpsk);
    srand(7);
    /* Repeats the first seeded call after several refusals, so its bits can be compared with that
       line to show that nothing carried over. */
    call("sorvane seed 7 again", sorvane, 1, 5, mc_qpsk);
    const mxArray* seed_args[] = {seed7};
    const mxArray* bad_seed_args[] = {seed_half};
    call("sorvane_seed 7", sorvane_seed, 0, 1, seed_args);
    /* The seed now comes from the plug-in instead of the host's srand, with the same value and
       inputs as the earlier seed 7 calls. */
    call("sorvane seed 7 through sorvane_seed", sorvane, 1, 5, mc_qpsk);
    call("sorvane_seed 0.5", sorvane_seed, 0, 1, bad_seed_args);

    /* The GMI with the default labels and with labels 15, 14, ..., 0. */
    mxArray* reversed = mxCreateDoubleMatrix(1, 16, mxREAL);
    mxArray* repeated = mxCreateDoubleMatrix(1, 16, mxREAL);
    for (int i = 0; i < 16; ++i) {
        mxGetPr(reversed)[i] = 15 - i;
        /* Label 2 appears at indices 2 and 9, and label 9 is missing. */
        mxGetPr(repeated)[i] = i == 9 ? 2 : i;
    }
    const mxArray* gmi_reversed[] = {H, X, np04, Ns2, sim50, reversed};
    const mxArray* gmi_repeated[] = {H, X, np04, Ns2, sim50, repeated};
    srand(7);
    call("sorvane_gmi seed 7, 2x2 QPSK pairs", sorvane_gmi, 1, 5, mc_qpsk);
    srand(7);
    call("sorvane_gmi seed 7, reversed labels", sorvane_gmi, 2, 6, gmi_reversed);
    call("sorvane_gmi sim_num 0", sorvane_gmi, 1, 5, mc_none);
    call("sorvane_gmi repeated label", sorvane_gmi, 1, 6, gmi_repeated);
    call("sorvane_gmi complex Ns", sorvane_gmi, 1, 5, mc_complex);

    /* sorvane_rates: the rule with priors, draws with batches and a cell of
     * rates, and refusals of its options. */
    mxArray* probs = mxCreateDoubleMatrix(16, 1, mxREAL);
    /* The first four pairs share 4 * 0.1875 = 0.75 and the other twelve share 0.25, so the priors
       sum to 1. */
    for (int i = 0; i < 16; ++i)
        mxGetPr(probs)[i] = i < 4 ? 0.1875 : 0.25 / 12;
    mxArray* rates = mxCreateCellMatrix(1, 2);
    mxSetCell(rates, 0, mxCreateString("bound"));
    mxSetCell(rates, 1, mxCreateString("gmi"));
    mxArray* quadrature = mxCreateString("quadrature");
    mxArray* draws = mxCreateString("Draws");
    mxArray* batches = mxCreateString("batches");
    mxArray* probs_name = mxCreateString("probs");
    mxArray* rates_name = mxCreateString("rates");
    mxArray* unknown = mxCreateString("prob");
    mxArray* four = scalar(4);
    /* These two priors sum to 1, so what is wrong with them is their count against 16 candidates. */
    mxArray* two_probs = mxCreateDoubleMatrix(1, 2, mxREAL);
    mxGetPr(two_probs)[0] = mxGetPr(two_probs)[1] = 0.5;
    /* Four positional inputs come first, then options as name and value pairs. The nrhs given to
       call must equal the length of the list. */
    const mxArray* rates_rule[] = {H, X, np04, Ns2, quadrature, four, probs_name, probs};
    const mxArray* rates_draws[] = {H, X, np04, Ns2, draws, sim50, batches, four, rates_name, rates};
    const mxArray* rates_short[] = {H, X, np04, Ns2, quadrature, four, probs_name, two_probs};
    const mxArray* rates_unknown[] = {H, X, np04, Ns2, unknown, probs};
    call("sorvane_rates rule 4, shaped QPSK pairs", sorvane_rates, 1, 8, rates_rule);
    srand(7);
    call("sorvane_rates seed 7, 4 batches", sorvane_rates, 1, 10, rates_draws);
    call("sorvane_rates two priors", sorvane_rates, 1, 8, rates_short);
    call("sorvane_rates unknown option", sorvane_rates, 1, 6, rates_unknown);

    /* sorvane_mmse: mi and E, mi alone (sorvane's bits), no draws, and too
     * many outputs. */
    srand(7);
    call("sorvane_mmse seed 7, 2x2 QPSK pairs", sorvane_mmse, 2, 5, mc_qpsk);
    srand(7);
    call("sorvane_mmse seed 7, one output", sorvane_mmse, 1, 5, mc_qpsk);
    call("sorvane_mmse sim_num 0", sorvane_mmse, 2, 5, mc_none);
    call("sorvane_mmse three outputs", sorvane_mmse, 3, 5, mc_qpsk);

    /* sorvane_measured: 24 samples of the QPSK pairs through the channel
     * with a deterministic disturbance, the channel and noise
     * estimated with batches, s optimised, and a sent index out of range. */
    double y_re[48], y_im[48], sent_values[24];
    for (int k = 0; k < 24; ++k) {
        /* 7 and 16 have no common factor, so the first 16 samples send every pair once and the
           last 8 repeat some. For k = 3, i = 21 % 16 = 5, and the 1-based sent index is 6. */
        const int i = (k * 7) % 16;
        sent_values[k] = i + 1;
        for (int r = 0; r < 2; ++r) {
            double re = 0.3 * sin(1.0 + 3 * k + r), im = 0.3 * cos(2.0 * k - r);
            for (int c = 0; c < 2; ++c) {
                /* Adds the real part of the complex product h(r, c) * x(i, c) to the disturbance;
                   the next line adds the imaginary part. */
                re += h_re[2 * r + c] * x_re[2 * i + c] - h_im[2 * r + c] * x_im[2 * i + c];
                im += h_re[2 * r + c] * x_im[2 * i + c] + h_im[2 * r + c] * x_re[2 * i + c];
            }
            /* Row r holds one receive dimension and column k one sample, the row-major layout
               complex_matrix expects for 2 x 24. */
            y_re[24 * r + k] = re;
            y_im[24 * r + k] = im;
        }
    }
    mxArray* Y = complex_matrix(2, 24, y_re, y_im);
    mxArray* sent = mxCreateDoubleMatrix(1, 24, mxREAL);
    memcpy(mxGetPr(sent), sent_values, sizeof sent_values);
    mxArray* bad_sent = mxCreateDoubleMatrix(1, 24, mxREAL);
    memcpy(mxGetPr(bad_sent), sent_values, sizeof sent_values);
    /* One past the 16 candidates; the other 23 indices stay valid. */
    mxGetPr(bad_sent)[5] = 17;
    mxArray* s_name = mxCreateString("s");
    mxArray* optimise = mxCreateString("optimise");
    const mxArray* measured_batches[] = {Y, sent, X, Ns2, batches, four};
    const mxArray* measured_optimised[] = {Y, sent, X, Ns2, s_name, optimise};
    const mxArray* measured_bad[] = {Y, bad_sent, X, Ns2};
    call("sorvane_measured 24 samples, 4 batches", sorvane_measured, 1, 6, measured_batches);
    call("sorvane_measured s optimised", sorvane_measured, 1, 6, measured_optimised);
    call("sorvane_measured sent out of range", sorvane_measured, 1, 4, measured_bad);
    /* Marks a complete run, so output that was cut short can be told apart. */
    printf("done\n");
    return 0;
}
