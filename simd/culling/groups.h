// The lane groups of the culling walk, and what a walk of them did. The
// bound walks eight consecutive rows a group. Monte Carlo and the bit
// metric walk, from three draws on, the draws of one row across the lanes
// (eight lanes for five to eight draws, four otherwise); with one or two
// draws, four consecutive rows of one draw.
#pragma once

// The lanes of a bound group, and of a draws group for D draws.
constexpr int cull_bound_lanes = 8;
constexpr int cull_lanes_for_draws(int D) { return D >= 5 && D <= 8 ? 8 : 4; }

// The lanes of a samples' group (culling/sample_walks.h): four, as a walk
// costs about the union of its lanes' neighbourhoods, which a group of
// samples spread over the table shares less than four consecutive rows
// under one draw; and the columns of a sweep's leaf, after each of which
// the skip thresholds are refreshed.
constexpr int sample_lanes = 4;
constexpr int sample_sweep_columns = 16;

// Whether the groups of D draws run across the draws of one row.
constexpr bool cull_groups_across_draws(int D) { return D >= 3; }

// The groups of `lanes` lanes over L rows and D draws (the bound: D = 1).
inline long long cull_group_count(int L, int D, int lanes)
{
    return cull_groups_across_draws(D) ? static_cast<long long>(L) * ((D + lanes - 1) / lanes)
                                       : static_cast<long long>(D) * ((L + lanes - 1) / lanes);
}
inline long long cull_group_count(int L, int D) { return cull_group_count(L, D, cull_lanes_for_draws(D)); }
inline long long cull_bound_groups(int L) { return cull_group_count(L, 1, cull_bound_lanes); }

// What the walks of lane groups of `lanes` lanes did: box tests and
// evaluated columns, per group.
struct cull_stats {
    long long groups = 0, boxes = 0, columns = 0;
    int lanes = 4;
};

// A box test costs about this many evaluated columns (measured, see
// cull_choice.cpp); the work of walks is columns + cull_box_weight boxes,
// in groups of four lanes (a group of eight counts twice).
constexpr double cull_box_weight = 0.5;
inline double cull_work(long long boxes, long long columns, int lanes)
{
    return (static_cast<double>(columns) + cull_box_weight * static_cast<double>(boxes)) * (lanes / 4);
}
inline double cull_work(const cull_stats& w) { return cull_work(w.boxes, w.columns, w.lanes); }

// A sample takes every group_step-th group alone and stops after the first
// group that takes the work past work_limit: the probe of the choice.
struct cull_sample {
    int group_step;       // 1: every group
    double work_limit;    // the sample stops once past it (HUGE_VAL: never)
};
