// The index of the culling engine: the table's points in a rotated frame,
// and a tree over the columns in index order whose every node is a
// contiguous range [a, b) of columns with the bounding box of their rotated
// points. With the margin lemma below, a box whose distance from a row's
// query exceeds alpha theta + beta proves that every distance the kernel
// computes from that row to the node's columns exceeds theta.
//
// Coordinates: a point S_j (M' complex entries) is the real vector
// v_j = (Re S_j[0..M'-1], Im S_j[0..M'-1]) of dims2 = 2 M' entries; the
// frame is a dims2 x dims2 matrix R (row c the c-th basis vector),
// z_j = fl(R v_j), each coordinate summed in increasing k.
#pragma once

#include "simd/engine/packed_table.h"

#include <cstddef>
#include <complex>
#include <vector>

// The shape of the kernels' trees: leaves of eight columns, four children
// a node.
constexpr int cull_tree_leaf = 8;
constexpr int cull_tree_fan = 4;

// The largest receive dimension count the index is built for.
constexpr int cull_max_dimensions = 32;
// Below this bound on every table coordinate (and every noise component) no
// quantity of the lemma overflows.
constexpr double cull_coordinate_limit = 0x1p500;

struct cull_index {
    int L = 0, stride = 0, Mp = 0, dims2 = 0;
    int leaf = cull_tree_leaf, fan = cull_tree_fan;
    // R, dims2 x dims2 row-major: the frame the check accepted (else the identity).
    std::vector<double> R;
    // z[c * stride + j]: coordinate c of the rotated point j (zero past L).
    std::vector<double> z;
    // levels[0] are the leaves; node k of level h covers the children
    // k fan .. k fan + fan - 1 of level h - 1 (the leaves: columns k leaf ..
    // k leaf + leaf - 1), those that exist; the last level has one node.
    // Node k's box is the 2 dims2 doubles from box_of[h] + 2 dims2 k: for
    // t = 0 .. dims2 - 1 the exact min and then the max of z_jc,
    // c = dims2 - 1 - t, over the node's columns below L. The walk reads the coordinates in that order
    // (decreasing c), so a test that decides within its first four reads
    // one line of 64 bytes, where nodes start: box_of[h] is aligned to them.
    std::vector<int> count;
    std::vector<std::vector<double>> boxes;
    std::vector<const double*> box_of;
    // A >= |every table coordinate|.
    double A = 0.0;
    int levels() const { return static_cast<int>(count.size()); }
    std::ptrdiff_t entry(int k, int c) const { return 2 * (static_cast<std::ptrdiff_t>(k) * dims2 + (dims2 - 1 - c)); }
    double lo(int h, int k, int c) const { return box_of[h][entry(k, c)]; }
    double hi(int h, int k, int c) const { return box_of[h][entry(k, c) + 1]; }
};

// The index in plain pointers and counts: what the walk reads, so that the
// files compiled for one instruction set instantiate nothing of the
// standard library.
struct cull_tree {
    int L, stride, Mp, dims2, leaf, fan, levels;
    const int* count;
    const double* const* box;
    const cull_index* index;
};
cull_tree tree_of(const cull_index& X);

// The box test's threshold alpha theta + beta for a row whose noise components
// are at most noise_bound in magnitude (0 for the bound). With u = 2^-53,
//   Delta = 2u (A + noise_bound)(4 sqrt(dims2) + dims2 (2 dims2 + 2)),
//   alpha = 1 + 2^-28 + 2 Delta,   beta = 2 Delta + 2 Delta^2,
// each rounded upward by a relative 2^-20 (the computation's own roundings).
struct cull_margin {
    double alpha, beta;
};
cull_margin margin_of(const cull_index& X, double noise_bound);

// What a failed creation of the index's arrays says.
extern const char* const cull_index_memory;

// Counts the arrays that build_cull_index creates for L columns of Mp
// receive dimensions and the tree's shape into `plan` (the frame's dims2 x dims2
// entries, at most 64 x 64, are left out).
void plan_cull_index(memory_plan& plan, int L, int Mp, int leaf, int fan);

// Whether the index can be built for this table: finite, every coordinate
// below cull_coordinate_limit, 1 <= M' <= cull_max_dimensions.
bool cull_index_applies(const packed_table& S);

// The index of S with the frame `frame` (dims2 x dims2 row-major, dims2 = 2 S.Mp), or the
// identity where frame is null or fails the check: the Gershgorin bound on
// R^T R - I, with an allowance for its own roundings, below 2^-33, so that
// ||R||_2 <= sqrt(1 + 2^-33). leaf >= 1 and fan >= 2 set the tree's shape.
// Needs cull_index_applies(S). Memory is taken in a guarded region.
void build_cull_index(const packed_table& S, const double* frame, int leaf, int fan, cull_index& X);

// The frame in which boxes of consecutive candidates are tight: Gram-Schmidt
// (twice, for orthogonality) over the real directions of the normalised
// channel's columns, last transmit column first (H's column n acts on Re x_n
// as (Re H[.][n], Im H[.][n]) and on Im x_n as (-Im H[.][n], Re H[.][n])),
// directions that add nothing dropped, completed with unit vectors. H is
// Mp x Np; the frame is 2 Mp x 2 Mp, row-major.
std::vector<double> channel_frame(const std::complex<double>* const* H, int Mp, int Np);

// The box distance the walk computes between the query w (dims2 coordinates)
// and node k of level h: sum_c max(lo_c - w_c, w_c - hi_c, 0)^2 in
// decreasing c, one rounding per operation.
double box_distance(const cull_index& X, int h, int k, const double* w);

// The query of a row in the rotated frame: fl(z_i + fl(R nu)) with nu the
// noise (n_re, n_im; null for none, then z_i itself), each coordinate of
// R nu summed in increasing k.
void cull_query(const cull_index& X, int i, const double* n_re, const double* n_im, double* w);
