// The labels input of the plug-ins that take candidates' labels
// (sorvane_gmi, sorvane_rates).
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
