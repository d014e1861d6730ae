// The checks of a sorvane_seed call.
#pragma once

#include "host/mex/mex_api.h"

// The seed of a call sorvane_seed(seed): one real full double scalar holding
// an integer from 0 to 2^32 - 1, and no output asked for. Anything else
// throws call_error with a message that names what is wrong.
unsigned checked_seed(int nlhs, int nrhs, const mxArray* prhs[]);
