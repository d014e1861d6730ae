// The labels and priors inputs of the plug-ins that take candidates'
// labels (sorvane_gmi, sorvane_rates, sorvane_measured) and priors
// (sorvane_rates, sorvane_measured).
#pragma once

#include "host/mex/mex_api.h"

#include <memory>

// What a failed creation of the labels or their check's work space reports.
extern const char* const labels_memory;

// The labels of the L candidates from the host's array `a`, refused with
// what is wrong with it, in this order: complexity, class, length, shape,
// then element by element non-integer or out of range, then the first
// repeated value. Without it (a null) candidate i carries label i - 1.
// Creates 2 L ints, the second L released before it returns.
std::unique_ptr<int[]> checked_labels(const mxArray* a, int L);

// What a failed creation of the priors reports.
extern const char* const probs_memory;

// The kind and size of the priors' array: a real full double vector of L
// elements (the elements are read by checked_probs).
void check_probs_array(const mxArray* a, int L);

// The L priors from `a`, checked by check_probs_array, refused by
// read_probs; without it (a null) 1/L each. Creates L doubles.
std::unique_ptr<double[]> checked_probs(const mxArray* a, int L);
