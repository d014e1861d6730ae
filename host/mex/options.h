// Name-value options after a plug-in's fixed inputs, as MATLAB's and
// Octave's own functions take them: each name a char row vector, matched to
// the plug-in's option names without regard to case, in any order.
#pragma once

#include "host/mex/mex_api.h"

#include <cstddef>

// The names a plug-in takes, lower case, and how many.
struct option_names {
    const char* const* names;
    int count;
};

// Reads the pairs prhs[first], prhs[first + 1], ...: values[o] is the
// value given for names[o], or null where it is not given. Refused, in the
// order of the inputs: a name that is no char row vector (input p must be
// the name of an option), an unknown name, a name given twice, and a last
// name without a value.
void read_options(int nrhs, const mxArray* prhs[], int first, const option_names& options, const mxArray* values[]);

// The value of option `name` that must be a real, full double scalar:
// refused where it is complex, of another class or sparse, empty, or has
// more than one element.
double option_scalar(const mxArray* a, const char* name);

// Copies a char row vector of fewer than `capacity` characters into text,
// lower case; false (text then empty) for any other array or a longer row.
bool lower_char_row(const mxArray* a, char* text, std::size_t capacity);
