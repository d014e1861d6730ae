// The pieces that the row-sum engine's policies share: rows and columns of
// the packed table in lanes, the table differences of a block, the distance
// over the receive dimensions, and the step that adds one column's terms.
//
// The engine computes, for every row i of the packed table,
//   sums[i] = sum_{j=0..L-1} exp(a_ij)
// in increasing j from +0, where a_ij is the policy's argument, formed as the
// plain kernels form it. The lanes are V::width consecutive rows: lane r
// holds row i0 + r, computes a with exactly the scalar operations and adds
// its own row's terms, so no sum is split or reordered. A term whose -a lies
// above the lane's skip threshold cannot change that row's sum
// (s + exp(a) == s): such a lane adds +0 in its place, which leaves the sum
// as it is, and where every lane's term is such, no exponential is taken.
// Thresholds are refreshed from the sums now and then; the sums only grow,
// so an older threshold stays valid.
//
// Every entry of the table is finite (the kernels take their plain form
// otherwise), and so is the noise: then no distance is NaN (a difference
// may overflow to an infinity, but only non-negative squares are added).
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/lanes/always_inline.h"
#include "simd/engine/fixed_dimensions.h"
#include "simd/exp/constants.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/terms.h"

#include <cstddef>

// Unrolls the loop over the receive dimensions, so that a fixed dimension
// count keeps its rows in registers.
#if defined(__clang__)
#define SORVANE_UNROLL_DIMENSIONS _Pragma("unroll 8")
#elif defined(__GNUC__)
#define SORVANE_UNROLL_DIMENSIONS _Pragma("GCC unroll 8")
#else
#define SORVANE_UNROLL_DIMENSIONS
#endif

namespace {

// The rows i0 .. i0 + V::width - 1 of the table, held in registers across
// the columns when the receive dimension count Mc is fixed.
template <class V, int Mc>
struct lane_rows {
    typename V::reg re[Mc > 0 ? Mc : 1], im[Mc > 0 ? Mc : 1];
    lane_rows(const packed_table& S, int i0)
    {
        for (int k = 0; k < Mc; ++k) {
            re[k] = V::load(S.re + static_cast<std::ptrdiff_t>(k) * S.stride + i0);
            im[k] = V::load(S.im + static_cast<std::ptrdiff_t>(k) * S.stride + i0);
        }
    }
    typename V::reg row_re(const packed_table& S, int i0, int k) const
    {
        return Mc > 0 ? re[k] : V::load(S.re + static_cast<std::ptrdiff_t>(k) * S.stride + i0);
    }
    typename V::reg row_im(const packed_table& S, int i0, int k) const
    {
        return Mc > 0 ? im[k] : V::load(S.im + static_cast<std::ptrdiff_t>(k) * S.stride + i0);
    }
};

// Column j's values in lanes, broadcast where they are read.
template <class V>
struct table_column {
    const packed_table& S;
    int j;
    typename V::reg re(int k) const { return V::set1(S.re[static_cast<std::ptrdiff_t>(k) * S.stride + j]); }
    typename V::reg im(int k) const { return V::set1(S.im[static_cast<std::ptrdiff_t>(k) * S.stride + j]); }
};

// d = sum_k sq_k over the receive dimensions, lanes across the rows from i0,
// with sq_k = square(dr, di) of the table differences dr = S_i[k] - S_j[k],
// di likewise, for the column j that `column` gives; from k_begin on, the
// sum d of the dimensions before it carried in. The first dimension's square
// starts the sum, as +0 + sq_0 would: a sum of two squares is never -0, and
// a NaN passes unchanged.
template <class V, int Mc, class Column, class Square>
SORVANE_ALWAYS_INLINE typename V::reg distance(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                               const Column& column, const Square& square, int k_begin = 0,
                                               typename V::reg d = V::zero())
{
    const int Mp = Mc > 0 ? Mc : S.Mp;
    SORVANE_UNROLL_DIMENSIONS
    for (int k = k_begin; k < Mp; ++k) {
        const typename V::reg dr = V::sub(rows.row_re(S, i0, k), column.re(k));
        const typename V::reg di = V::sub(rows.row_im(S, i0, k), column.im(k));
        const typename V::reg sq = square(dr, di);
        d = k == 0 ? sq : V::add(d, sq);
    }
    return d;
}

// The columns of a block of table differences.
constexpr int column_block = 32;

// The table differences S_i[k] - S_j[k] of the rows i0 .. i0 + V::width - 1
// and the columns j0 .. j0 + n - 1 of a block, for every receive dimension:
// formed once and read by every draw, where the dimension count Mc is fixed.
template <class V, int Mc>
struct difference_block {
    typename V::reg re[column_block][Mc > 0 ? Mc : 1], im[column_block][Mc > 0 ? Mc : 1];
    void fill(const packed_table& S, int i0, int j0, int n)
    {
        const lane_rows<V, Mc> rows(S, i0);
        for (int jo = 0; jo < n; ++jo)
            SORVANE_UNROLL_DIMENSIONS
            for (int k = 0; k < Mc; ++k) {
                re[jo][k] = V::sub(rows.re[k], V::set1(S.re[static_cast<std::ptrdiff_t>(k) * S.stride + j0 + jo]));
                im[jo][k] = V::sub(rows.im[k], V::set1(S.im[static_cast<std::ptrdiff_t>(k) * S.stride + j0 + jo]));
            }
    }
    typename V::reg dr(int jo, int k) const { return re[jo][k]; }
    typename V::reg di(int jo, int k) const { return im[jo][k]; }
};

// Any dimension count: the differences formed where they are read.
template <class V>
struct difference_block<V, 0> {
    const packed_table* S = nullptr;
    int i0 = 0, j0 = 0;
    void fill(const packed_table& table, int rows, int columns, int)
    {
        S = &table;
        i0 = rows;
        j0 = columns;
    }
    typename V::reg dr(int jo, int k) const
    {
        const double* re = S->re + static_cast<std::ptrdiff_t>(k) * S->stride;
        return V::sub(V::load(re + i0), V::set1(re[j0 + jo]));
    }
    typename V::reg di(int jo, int k) const
    {
        const double* im = S->im + static_cast<std::ptrdiff_t>(k) * S->stride;
        return V::sub(V::load(im + i0), V::set1(im[j0 + jo]));
    }
};

// With four or more receive dimensions, a first look at the first one
// alone: where its square already puts every lane's term past its
// threshold, the others are not formed. With fewer, the look costs more
// than it saves.
inline bool takes_first_look(int Mp) { return Mp >= 4; }

// The columns jo = 0 .. n - 1 of a block in increasing order: argument_of(jo,
// a) forms column jo's argument into a (false where no lane needs its
// term), take(a, jo) takes its terms. Software-pipelined: the next column's
// argument is formed before this column's term is taken, so that the two
// chains of dependent operations overlap.
template <class V, class ArgumentOf, class Take>
SORVANE_ALWAYS_INLINE void pipelined_columns(int n, const ArgumentOf& argument_of, const Take& take)
{
    typename V::reg a = V::zero(), a_next = V::zero();
    bool needed = argument_of(0, a);
    for (int jo = 0; jo + 1 < n; ++jo) {
        const bool needed_next = argument_of(jo + 1, a_next);
        if (needed)
            take(a, jo);
        a = a_next;
        needed = needed_next;
    }
    if (needed)
        take(a, n - 1);
}

} // namespace
