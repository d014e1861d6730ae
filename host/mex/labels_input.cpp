#include "host/mex/labels_input.h"

#include "core/call_checks.h"
#include "core/errors.h"

const char* const labels_memory = "not enough memory for the labels";

std::unique_ptr<int[]> checked_labels(const mxArray* a, int L)
{
    std::unique_ptr<int[]> labels;
    guarded_creation([&] { labels.reset(new int[L]); }, labels_memory);
    if (a == nullptr) {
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
