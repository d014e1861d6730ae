// The exp lanes that this platform's exp matches, against it on 2^30
// arguments a form: over [-746, 0], with every hundredth over (0, 710] (or,
// for the kernels' nonpositive form, over [-710, 0)); the minus forms, which
// give exp(-d), over d in [0, 512). Exit 1 on any difference in bits. Not a
// test of the build (many minutes); tests/unit/exp_lanes_test.cpp checks more
// than 10^8 arguments.
//   build/tools/exp_long
#include "simd/dispatch/engines.h"
#include "simd/dispatch/simd_path.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#if SORVANE_X86_PATHS
namespace {

enum class exp_form { general, nonpositive, minus };

struct exp_lanes {
    simd_path path;
    const char* name;
    void (*lanes)(const double*, double*, int);
    exp_form form;
};

// One argument of a form's range, drawn from gen.
double argument(exp_form form, int i, std::mt19937_64& gen)
{
    std::uniform_real_distribution<double> kernel_range(-746.0, 0.0), positive(0.0, 710.0), main_path(0.0, 512.0);
    if (form == exp_form::minus)
        return main_path(gen);
    if (i % 100 != 99)
        return kernel_range(gen);
    return form == exp_form::nonpositive ? -positive(gen) : positive(gen);
}

// 256 chunks of 2^22 arguments against std::exp; the count that differ.
long long differing_arguments(const exp_lanes& c)
{
    std::mt19937_64 gen(1);
    const int chunk = 1 << 22;
    std::vector<double> x(chunk), got(chunk);
    long long differing = 0;
    for (int round = 0; round < 256; ++round) {
        for (int i = 0; i < chunk; ++i)
            x[i] = argument(c.form, i, gen);
        c.lanes(x.data(), got.data(), chunk);
        for (int i = 0; i < chunk; ++i) {
            const double want = std::exp(c.form == exp_form::minus ? -x[i] : x[i]);
            differing += std::memcmp(&want, &got[i], sizeof want) != 0;
        }
    }
    return differing;
}

} // namespace
#endif

int main()
{
#if SORVANE_X86_PATHS
    const exp_lanes candidates[] = {
        {simd_path::avx2_fma_vexp, "AVX2+FMA exp lanes", engines_avx2_fma_vexp.exp, exp_form::general},
        {simd_path::avx2_fma_vexp, "AVX2+FMA exp lanes, nonpositive form", engines_avx2_fma_vexp.exp_nonpositive,
         exp_form::nonpositive},
        {simd_path::avx2_fma_vexp, "AVX2+FMA exp lanes, minus form", engines_avx2_fma_vexp.exp_minus, exp_form::minus},
        {simd_path::sse2_vexp, "SSE2 exp lanes", engines_sse2_vexp.exp, exp_form::general},
        {simd_path::sse2_vexp, "SSE2 exp lanes, nonpositive form", engines_sse2_vexp.exp_nonpositive, exp_form::nonpositive},
        {simd_path::sse2_vexp, "SSE2 exp lanes, minus form", engines_sse2_vexp.exp_minus, exp_form::minus},
    };
    int status = 0;
    for (const exp_lanes& c : candidates) {
        if (!simd_path_available(c.path)) {
            std::printf("%s: not this platform's variant, not compared\n", c.name);
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const long long differing = differing_arguments(c);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %lld arguments, %lld differ (%.1f s)\n", c.name, 256LL << 22, differing, seconds);
        status |= differing != 0;
    }
    return status;
#else
    std::printf("no exp lanes on this CPU\n");
    return 0;
#endif
}
