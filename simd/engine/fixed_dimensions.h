// The receive dimension counts with a path of their own: the engines keep a
// lane group's rows (and a draw's noise) in registers for Mp in {1, 2, 4,
// 8}; every other count takes the general loop, Mc = 0.
#pragma once

#include <type_traits>

// f(std::integral_constant<int, Mc>()) with Mc = Mp for a fixed count, 0
// otherwise.
template <class F>
decltype(auto) with_fixed_dimensions(int Mp, const F& f)
{
    switch (Mp) {
    case 1: return f(std::integral_constant<int, 1>());
    case 2: return f(std::integral_constant<int, 2>());
    case 4: return f(std::integral_constant<int, 4>());
    case 8: return f(std::integral_constant<int, 8>());
    default: return f(std::integral_constant<int, 0>());
    }
}
