// The MEX entry logic shared by the plug-ins.
#pragma once

#include "core/complex_rows.h"
#include "core/dimensions.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"
#include "host/mex/mex_api.h"

// What the checks of the first `inputs` inputs derive from them, and the
// host's data they point to.
struct checked_sizes {
    int M;
    int N;
    int K;
    int Ns;
    int sim_num;                // 0 for a plug-in that reads no sim_num
    entry_dimensions dim;
    double noise_power;         // its first element
    const double* H_re;
    const double* H_im;
    const double* X_re;
    const double* X_im;
};

// A plug-in's inputs as the gateway checks them.
struct plugin_entry {
    int inputs;                 // 5 for sorvane and sorvane_gmi (sim_num is read), 4 for sorvane_floor
    const char* real_message;   // refusal for a complex scalar input
    int most_inputs = 0;        // above `inputs`: optional inputs the plug-in checks itself
    int most_outputs = 1;       // outputs from least_outputs to this many may be asked for
    int least_outputs = 1;      // 0 for a plug-in whose one output may go to ans
};

// The checks of a call in their order: the input and output counts, the
// first `inputs` inputs' complexity, class, emptiness, sizes and values.
// Each refusal is a `refusal` with its text.
checked_sizes check_inputs(const plugin_entry& plugin, int nlhs, int nrhs, const mxArray* prhs[]);

// Copies chnl_eq and sym_mod_mat, checked by check_inputs, into H (M x N)
// and X (K x N), created in a guarded region.
void copy_inputs(const checked_sizes& c, complex_rows& H, complex_rows& X);
// Counts those copies into `plan`.
void plan_inputs(memory_plan& plan, const checked_sizes& c);

// The kernels' counts of a checked call.
inline kernel_dims dims_of(const checked_sizes& c) { return {c.Ns, c.dim.Nr, c.dim.T, c.dim.bits}; }

// Creates the call's first output, a real 1 x 1 array, and returns where its
// value goes.
double* scalar_output(mxArray* plhs[]);

// The work of one host call: a plug-in's body checks the call
// (check_inputs and its own checks), counts what it will create into a
// memory_plan against the machine's memory, copies the inputs, runs its
// kernel and stores the outputs. Every failure inside is a C++ exception.
using entry_body = void (*)(const void* context, int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]);

// Runs body(context, ...) for one host call: an exception leaving it is caught
// here, after every owner inside has released what it took, and its text
// ends the call through the one call to mexErrMsgTxt ("unexpected internal
// error" for one that is not a std::exception). No C++ exception of the
// plug-in leaves this function, and errno is left as the caller had it.
void run_guarded(entry_body body, const void* context, int nlhs, mxArray* plhs[], int nrhs,
                 const mxArray* prhs[]);
