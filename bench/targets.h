// The engines' speed targets: the row-sum engine's time over the automatic
// choice's, against a goal.
#pragma once

#include <string>
#include <vector>

struct target {
    std::string what;
    double measured, goal;
};

using target_list = std::vector<target>;

// The goal for a row of the engine table (a workload whose name starts with
// the goal's, Monte Carlo or the bound, at an SNR in dB), 0 for none.
double speed_goal(const std::string& workload, bool mc, double snr);

// The automatic choice's slowest row (L >= 1,024) against the rows of
// the row-sum engine: at least this ratio.
constexpr double slowest_row_goal = 0.95;

// The targets met and missed, one line each, and the verdict; true if
// every one is met (or there are none).
bool print_targets(const target_list& targets);
