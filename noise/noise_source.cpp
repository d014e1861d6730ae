/*
 * Adapts rand() to the sampling template, so successive fills continue one shared sequence.
 */
#include "noise/noise_source.h"

#include <cstdlib>

namespace {
struct platform_rand {
    int operator()() const { return std::rand(); }
};
} // namespace

void fill_gauss_noise(std::complex<double>* out, double scale, int count)
{
    // Named, since the template takes its source by non-const reference.
    platform_rand draw;
    fill_gauss_noise_from(draw, RAND_MAX, out, scale, count);
}
