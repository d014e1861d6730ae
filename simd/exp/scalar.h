// The platform's scalar exp in every lane, in the forms the row-sum engine
// asks of an exp. Included by one file per instruction set, with internal
// linkage.
#pragma once

#include <cmath>

namespace {

template <class V>
struct scalar_exp {
    static typename V::reg exp(typename V::reg x)
    {
        alignas(32) double lanes[V::width];
        V::store(lanes, x);
        for (int r = 0; r < V::width; ++r)
            lanes[r] = std::exp(lanes[r]);
        return V::load(lanes);
    }
    static typename V::reg exp_any(typename V::reg x) { return exp(x); }
    static typename V::reg exp_minus_in_range(typename V::reg d) { return exp(V::neg(d)); }
    static typename V::reg exp_in_range(typename V::reg x) { return exp(x); }
    static typename V::reg exp_wide(typename V::reg x) { return exp(x); }
};

} // namespace
