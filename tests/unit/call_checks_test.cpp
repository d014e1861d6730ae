// The shared call checks: each refusal is a `refusal` (the Python module
// raises ValueError by that type) with its exact text, and the values at
// each limit pass.
#include "core/call_checks.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
// The text of the refusal `check` throws, "" where it passes.
std::string refused(const std::function<void()>& check)
{
    // Only a `refusal` is turned into text. An exception of any other type leaves this helper
    // uncaught, so a check that throws the wrong type cannot match its expected text.
    try {
        check();
    } catch (const refusal& e) {
        return e.what();
    }
    // A pass and a refusal with empty text would look alike here, so "" in the table stands for a
    // pass.
    return "";
}
} // namespace

TEST(CallChecks, RefusalsCarryTheirTextAndTheLimitsPass)
{
    const double inf = HUGE_VAL;
    // The value 1 stands at indices 1 and 3, which the refusal names counting from 1: labels(2)
    // and labels(4).
    const std::vector<int> labels = {0, 1, 3, 1};
    std::vector<int> read(4), first(4);
    // The first three values lie in 0 to 3, so with L = 4 the refusal has to name the fourth.
    const double values[] = {0, 1, 2, -1};
    const double fraction[] = {0, 0.5};
    const double nan_label[] = {0, NAN};
    // With L = 2 the largest label is 1, so 2 is the first integer too high.
    const double too_large[] = {0, 2};
    // The size cases sit on either side of 2^31: 2^16 x 2^15 is exactly 2^31 and is refused, while
    // 2^16 x (2^15 - 1) is 65536 less and passes. For candidates only the columns of chnl_eq
    // count: 2^30 rows x 2 reach the limit, whatever the third column adds. The [&] entries refer
    // to the arrays above, which must outlive the table.
    const struct {
        std::function<void()> check;
        const char* text;
    } cases[] = {
        {[] { check_channel_sizes(3, 0); }, "chnl_eq must have at least one column"},
        {[] { check_channel_sizes(1u << 16, 1u << 15); }, "chnl_eq must have fewer than 2^31 elements"},
        {[] { check_channel_sizes(1u << 16, (1u << 15) - 1); }, ""},
        {[] { check_candidate_sizes(0, 2, 2); }, "sym_mod_mat must have at least one row"},
        {[] { check_candidate_sizes(4, 1, 2); }, "sym_mod_mat must have at least as many columns as chnl_eq"},
        {[] { check_candidate_sizes(1u << 30, 3, 2); },
         "sym_mod_mat must have fewer than 2^31 elements in the columns of chnl_eq"},
        {[] { checked_Ns(0.99, 2); }, "Ns must be finite and between 1 and the number of columns of chnl_eq"},
        {[] { checked_Ns(2.99, 2); }, ""},
        {[=] { checked_Ns(inf, 2); }, "Ns must be finite and between 1 and the number of columns of chnl_eq"},
        {[] { checked_sim_num(2147483648.0); }, "sim_num must be finite, not negative and below 2^31"},
        {[] { checked_sim_num(2147483647.0); }, ""},
        {[] { checked_sim_num(-0.5); }, "sim_num must be finite, not negative and below 2^31"},
        {[] { check_label_count(3, 4); }, "labels must have one element for each of the L = 4 candidates, not 3"},
        {[] { check_label_shape(false); }, "labels must be a vector, not a matrix"},
        {[&] { read_labels(fraction, 2, read.data()); }, "labels must be integers: labels(2) is 0.5"},
        {[&] { read_labels(nan_label, 2, read.data()); }, "labels must be integers: labels(2) is NaN"},
        {[&] { read_labels(too_large, 2, read.data()); }, "labels must be from 0 to L - 1 = 1: labels(2) is 2"},
        {[&] { read_labels(values, 4, read.data()); }, "labels must be from 0 to L - 1 = 3: labels(4) is -1"},
        {[&] { check_distinct_labels(labels.data(), 4, first.data()); },
         "labels must be distinct: labels(2) and labels(4) are both 1"},
        {[] { checked_seed_value(4294967295.0); }, ""},
        {[] { checked_seed_value(4294967296.0); }, "seed must be at most 2^32 - 1 = 4294967295"},
        {[] { checked_seed_value(-1.0); }, "seed must not be negative"},
        {[] { checked_seed_value(0.5); }, "seed must be an integer"},
        {[] { checked_seed_value(NAN); }, "seed must be finite, not NaN or Inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refused(c.check), c.text);
}
