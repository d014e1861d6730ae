#include "simd/culling/cull_index.h"

#include "core/complex_rows.h"

#include <cmath>
#include <algorithm>
#include <complex>
#include <cstdint>

namespace {

// Coordinate c of table point j: Re of dimension c, then Im of c - M'.
double coordinate(const packed_table& S, int c, int j)
{
    return c < S.Mp ? S.re[static_cast<std::ptrdiff_t>(c) * S.stride + j]
                    : S.im[static_cast<std::ptrdiff_t>(c - S.Mp) * S.stride + j];
}

// Whether the rows of R (dims2 x dims2) are orthonormal to within 2^-33 in the sense
// of the Gershgorin bound on G = R^T R - I: every row sum of |G| below it.
// Each computed entry of G is within (dims2 + 1) u (1 + 2^-33) / (1 - (dims2 + 1) u)
// of the exact one (a dot product of columns of norm at most 1 + 2^-33, and
// one subtraction), far below the 2^-40 per entry allowed for it here.
bool frame_passes(const std::vector<double>& R, int dims2)
{
    for (int a = 0; a < dims2; ++a) {
        double row = 0.0;
        for (int b = 0; b < dims2; ++b) {
            double g = 0.0;
            for (int k = 0; k < dims2; ++k)
                g = g + R[static_cast<std::ptrdiff_t>(k) * dims2 + a] * R[static_cast<std::ptrdiff_t>(k) * dims2 + b];
            if (a == b)
                g = g - 1.0;
            if (!(std::fabs(g) < 1.0))
                return false;
            row = row + (std::fabs(g) + 0x1p-40);
        }
        if (!(row < 0x1p-33))
            return false;
    }
    return true;
}

// The first address at or after p on a line of 64 bytes.
double* aligned_to_line(double* p)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    return p + (64 - at % 64) % 64 / sizeof(double);
}

// The frame R: `frame` where it passes the check, else the identity.
void set_frame(const double* frame, int dims2, cull_index& X)
{
    bool accepted = false;
    if (frame != nullptr) {
        for (std::ptrdiff_t e = 0; e < static_cast<std::ptrdiff_t>(dims2) * dims2; ++e)
            X.R[e] = frame[e];
        accepted = frame_passes(X.R, dims2);
    }
    if (!accepted) {
        X.R.assign(static_cast<std::size_t>(dims2) * dims2, 0.0);
        for (int c = 0; c < dims2; ++c)
            X.R[static_cast<std::ptrdiff_t>(c) * dims2 + c] = 1.0;
    }
}

// A and the rotated coordinates: z_jc = sum_k R_ck v_jk from +0 in
// increasing k, eight columns j at once (stride is a multiple of eight; the
// padded columns' v_jk are zeros), the eight sums independent of each other
// and held in registers, so that the additions of different columns
// overlap.
void rotate_points(const packed_table& S, cull_index& X)
{
    const int dims2 = X.dims2;
    double A = 0.0;
    for (int c = 0; c < dims2; ++c)
        for (int j = 0; j < S.L; ++j) {
            const double a = std::fabs(coordinate(S, c, j));
            A = a > A ? a : A;
        }
    X.A = A;
    for (int j0 = 0; j0 < S.stride; j0 += 8)
        for (int c = 0; c < dims2; ++c) {
            const double* r = X.R.data() + static_cast<std::ptrdiff_t>(c) * dims2;
            double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
            for (int k = 0; k < dims2; ++k) {
                const double rk = r[k];
                const double* v = (k < S.Mp ? S.re + static_cast<std::ptrdiff_t>(k) * S.stride
                                            : S.im + static_cast<std::ptrdiff_t>(k - S.Mp) * S.stride) + j0;
                a0 = a0 + rk * v[0];
                a1 = a1 + rk * v[1];
                a2 = a2 + rk * v[2];
                a3 = a3 + rk * v[3];
                a4 = a4 + rk * v[4];
                a5 = a5 + rk * v[5];
                a6 = a6 + rk * v[6];
                a7 = a7 + rk * v[7];
            }
            double* zc = X.z.data() + static_cast<std::ptrdiff_t>(c) * S.stride + j0;
            zc[0] = a0;
            zc[1] = a1;
            zc[2] = a2;
            zc[3] = a3;
            zc[4] = a4;
            zc[5] = a5;
            zc[6] = a6;
            zc[7] = a7;
        }
}

// The tree's levels, from the leaves (one node a leaf columns) up to a
// single node; each level's boxes aligned to a line.
void create_levels(int n, int fan, cull_index& X)
{
    X.count.clear();
    X.boxes.clear();
    X.box_of.clear();
    guarded_creation(
        [&] {
            for (int width = n;; width = (width + fan - 1) / fan) {
                X.count.push_back(width);
                // Eight doubles more, for the alignment of the first node.
                X.boxes.emplace_back(static_cast<std::size_t>(width) * 2 * X.dims2 + 8);
                if (width == 1)
                    break;
            }
            for (std::vector<double>& level : X.boxes)
                X.box_of.push_back(aligned_to_line(level.data()));
        },
        cull_index_memory);
}

// The leaves' boxes: entry t of a node's box pairs (min, max) of coordinate
// c = dims2 - 1 - t over its columns below L.
void fill_leaves(int L, cull_index& X)
{
    const int dims2 = X.dims2;
    double* const leaves = aligned_to_line(X.boxes[0].data());
    for (int k = 0; k < X.count[0]; ++k) {
        const int a = k * X.leaf, b = a + X.leaf < L ? a + X.leaf : L;
        double* node = leaves + 2 * static_cast<std::ptrdiff_t>(k) * dims2;
        for (int c = 0; c < dims2; ++c) {
            const double* zc = X.z.data() + static_cast<std::ptrdiff_t>(c) * X.stride;
            double lo = zc[a], hi = zc[a];
            for (int j = a + 1; j < b; ++j) {
                lo = zc[j] < lo ? zc[j] : lo;
                hi = zc[j] > hi ? zc[j] : hi;
            }
            node[2 * (dims2 - 1 - c)] = lo;
            node[2 * (dims2 - 1 - c) + 1] = hi;
        }
    }
}

// The boxes of the levels above the leaves: each node's the hull of its
// children's.
void fill_levels(cull_index& X)
{
    const int dims2 = X.dims2, fan = X.fan;
    for (int h = 1; h < X.levels(); ++h) {
        const double* const below = X.box_of[h - 1];
        double* const level = aligned_to_line(X.boxes[h].data());
        for (int k = 0; k < X.count[h]; ++k) {
            const int first = k * fan, last = first + fan < X.count[h - 1] ? first + fan : X.count[h - 1];
            double* node = level + 2 * static_cast<std::ptrdiff_t>(k) * dims2;
            const double* child = below + 2 * static_cast<std::ptrdiff_t>(first) * dims2;
            for (int e = 0; e < 2 * dims2; e += 2) {
                double lo = child[e], hi = child[e + 1];
                for (int q = 1; q < last - first; ++q) {
                    const double l = child[2 * static_cast<std::ptrdiff_t>(q) * dims2 + e];
                    const double u = child[2 * static_cast<std::ptrdiff_t>(q) * dims2 + e + 1];
                    lo = l < lo ? l : lo;
                    hi = u > hi ? u : hi;
                }
                node[e] = lo;
                node[e + 1] = hi;
            }
        }
    }
}

} // namespace

const char* const cull_index_memory = "not enough memory for the culling index";

void plan_cull_index(memory_plan& plan, int L, int Mp, int leaf, int fan)
{
    const int dims2 = 2 * Mp;
    plan.add(cull_index_memory, sizeof(double), {dims2, padded_count(L)});
    for (std::ptrdiff_t width = (static_cast<std::ptrdiff_t>(L) + leaf - 1) / leaf;; width = (width + fan - 1) / fan) {
        plan.add(cull_index_memory, sizeof(double), {width * 2 * dims2 + 8});
        if (width <= 1)
            break;
    }
}

bool cull_index_applies(const packed_table& S)
{
    if (!S.finite || S.Mp < 1 || S.Mp > cull_max_dimensions || S.L < 1)
        return false;
    for (int c = 0; c < 2 * S.Mp; ++c)
        for (int j = 0; j < S.L; ++j)
            if (!(std::fabs(coordinate(S, c, j)) < cull_coordinate_limit))
                return false;
    return true;
}

cull_margin margin_of(const cull_index& X, double noise_bound)
{
    const double u = 0x1p-53;
    const double up = 1.0 + 0x1p-20;
    const double dims2 = X.dims2;
    const double delta = 2.0 * u * (X.A + noise_bound) * (4.0 * std::sqrt(dims2) + dims2 * (2.0 * dims2 + 2.0)) * up;
    return {(1.0 + 0x1p-28 + 2.0 * delta) * up, (2.0 * delta + 2.0 * delta * delta) * up};
}

void build_cull_index(const packed_table& S, const double* frame, int leaf, int fan, cull_index& X)
{
    const int dims2 = 2 * S.Mp;
    X.L = S.L;
    X.stride = S.stride;
    X.Mp = S.Mp;
    X.dims2 = dims2;
    X.leaf = leaf;
    X.fan = fan;
    guarded_creation(
        [&] {
            X.R.assign(static_cast<std::size_t>(dims2) * dims2, 0.0);
            X.z.assign(static_cast<std::size_t>(dims2) * S.stride, 0.0);
        },
        cull_index_memory);
    set_frame(frame, dims2, X);
    rotate_points(S, X);
    create_levels((S.L + leaf - 1) / leaf, fan, X);
    fill_leaves(S.L, X);
    fill_levels(X);
}

cull_tree tree_of(const cull_index& X)
{
    return {X.L, X.stride, X.Mp, X.dims2, X.leaf, X.fan, X.levels(), X.count.data(), X.box_of.data(), &X};
}

std::vector<double> channel_frame(const std::complex<double>* const* H, int Mp, int Np)
{
    const int dims2 = 2 * Mp;
    std::vector<double> R;
    std::vector<double> q(dims2);
    int rank = 0;
    R.reserve(static_cast<std::size_t>(dims2) * dims2);
    // Adds q, made orthogonal to the rows so far, where it keeps a part of
    // its norm that rounding cannot have made.
    const auto add = [&](std::vector<double> v) {
        double norm0 = 0.0;
        for (double x : v)
            norm0 += x * x;
        if (rank == dims2 || !(norm0 > 0.0))
            return;
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < rank; ++r) {
                const double* b = R.data() + static_cast<std::ptrdiff_t>(r) * dims2;
                double dot = 0.0;
                for (int k = 0; k < dims2; ++k)
                    dot += b[k] * v[k];
                for (int k = 0; k < dims2; ++k)
                    v[k] -= dot * b[k];
            }
        double norm = 0.0;
        for (double x : v)
            norm += x * x;
        if (!(norm > 1e-12 * norm0))
            return;
        const double scale = 1.0 / std::sqrt(norm);
        for (double x : v)
            R.push_back(x * scale);
        ++rank;
    };
    for (int n = Np - 1; n >= 0; --n) {
        for (int k = 0; k < Mp; ++k) {
            q[k] = H[k][n].real();
            q[Mp + k] = H[k][n].imag();
        }
        add(q);
        for (int k = 0; k < Mp; ++k) {
            q[k] = -H[k][n].imag();
            q[Mp + k] = H[k][n].real();
        }
        add(q);
    }
    for (int c = 0; c < dims2 && rank < dims2; ++c) {
        std::fill(q.begin(), q.end(), 0.0);
        q[c] = 1.0;
        add(q);
    }
    return R;
}

double box_distance(const cull_index& X, int h, int k, const double* w)
{
    double lb = 0.0;
    for (int c = X.dims2 - 1; c >= 0; --c) {
        const double below = X.lo(h, k, c) - w[c], above = w[c] - X.hi(h, k, c);
        const double wider = below > above ? below : above;
        const double g = wider > 0.0 ? wider : 0.0;
        lb = lb + g * g;
    }
    return lb;
}

void cull_query(const cull_index& X, int i, const double* n_re, const double* n_im, double* w)
{
    const int dims2 = X.dims2;
    for (int c = 0; c < dims2; ++c) {
        const double zi = X.z[static_cast<std::ptrdiff_t>(c) * X.stride + i];
        if (n_re == nullptr) {
            w[c] = zi;
            continue;
        }
        const double* r = X.R.data() + static_cast<std::ptrdiff_t>(c) * dims2;
        double acc = 0.0;
        for (int k = 0; k < dims2; ++k)
            acc = acc + r[k] * (k < X.Mp ? n_re[k] : n_im[k - X.Mp]);
        w[c] = zi + acc;
    }
}
