/*
 * Turns the host's label and prior arrays into owned arrays of L elements, or fills in defaults
 * where the array is null. checked_labels makes its kind and size checks itself, while
 * checked_probs goes straight to the elements, so check_probs_array must have accepted the array
 * first.
 */
#include "host/mex/labels_input.h"

#include "core/call_checks.h"
#include "core/errors.h"

const char* const labels_memory = "not enough memory for the labels";

std::unique_ptr<int[]> checked_labels(const mxArray* a, int L)
{
    std::unique_ptr<int[]> labels;
    guarded_creation([&] { labels.reset(new int[L]); }, labels_memory);
    if (a == nullptr) {
        // For L = 3 the labels are 0, 1, 2: distinct already, so the checks below are skipped.
        for (int i = 0; i < L; ++i)
            labels[i] = i;
        return labels;
    }
    if (mxIsComplex(a))
        throw refusal("labels must be real");
    if (!mxIsDouble(a) || mxIsSparse(a))
        throw refusal("labels must be a full double vector");
    check_label_count(mxGetNumberOfElements(a), L);
    check_label_shape(mxGetM(a) == 1 || mxGetN(a) == 1);
    read_labels(mxGetPr(a), L, labels.get());
    // Where each label was first seen.
    std::unique_ptr<int[]> first;
    guarded_creation([&] { first.reset(new int[L]); }, labels_memory);
    check_distinct_labels(labels.get(), L, first.get());
    return labels;
}

const char* const probs_memory = "not enough memory for the priors";

// Has no null case, unlike the other two functions: call it only when the input was given.
void check_probs_array(const mxArray* a, int L)
{
    if (mxIsComplex(a))
        throw refusal("probs must be real");
    if (!mxIsDouble(a) || mxIsSparse(a))
        throw refusal("probs must be a full double vector");
    check_prob_count(mxGetNumberOfElements(a), L);
    if (mxGetM(a) != 1 && mxGetN(a) != 1)
        throw refusal("probs must be a vector, not a matrix");
}

std::unique_ptr<double[]> checked_probs(const mxArray* a, int L)
{
    std::unique_ptr<double[]> p;
    guarded_creation([&] { p.reset(new double[L]); }, probs_memory);
    if (a != nullptr) {
        read_probs(mxGetPr(a), L, p.get());
    } else {
        // With L = 4 each prior is 0.25.
        for (int i = 0; i < L; ++i)
            p[i] = 1.0 / L;
    }
    return p;
}
