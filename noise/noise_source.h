// Circularly-symmetric complex Gaussian noise from the platform's rand(), by
// the Box-Muller transform, in a fixed order and precision of every draw.
#pragma once

#include <cmath>
#include <complex>

// theta = u2 * this single-precision number: the one just below the single
// nearest 2*pi (0x40C90FDA as a float).
constexpr double circle_constant = 6.28318500518798828125;

// One uniform in [0, 1]: the draw rounded to single precision, divided in
// single precision by the bound rounded to single precision, then widened.
inline double single_uniform(int draw, float bound)
{
    return static_cast<double>(static_cast<float>(draw) / bound);
}

// One unscaled sample from a draw source `draw()` returning ints in
// [0, bound]. u2 is drawn before u1 is tested; u1 is drawn again while zero.
// r = sqrt(ln u1 * -2) is finite since u1 lies in (0, 1].
template <class Draw>
std::complex<double> gauss_sample_from(Draw& draw, int bound)
{
    const float divisor = static_cast<float>(bound);
    double u1 = single_uniform(draw(), divisor);
    const double u2 = single_uniform(draw(), divisor);
    while (u1 == 0.0)
        u1 = single_uniform(draw(), divisor);
    const double r = std::sqrt(std::log(u1) * -2.0);
    const double theta = u2 * circle_constant;
    return {r * std::cos(theta), r * std::sin(theta)};
}

// out[i] = scale * sample, i = 0..count-1 in order; nothing for count <= 0.
template <class Draw>
void fill_gauss_noise_from(Draw& draw, int bound, std::complex<double>* out, double scale, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::complex<double> g = gauss_sample_from(draw, bound);
        out[i] = std::complex<double>(g.real() * scale, g.imag() * scale);
    }
}

// A noise source: fills out[0..count-1] with `scale` times its samples.
using noise_fill = void (*)(std::complex<double>* out, double scale, int count);

// The shipped source: the platform's rand() and RAND_MAX, never seeded here.
void fill_gauss_noise(std::complex<double>* out, double scale, int count);
