#include "noise/private_noise.h"

#include "core/complex_rows.h"
#include "noise/noise_source.h"

namespace {

// The state of this thread's innermost scope; a plain pointer, so that the
// thread-local needs no constructor or destructor of its own.
thread_local glibc_rand_state* current_state = nullptr;

struct private_rand {
    glibc_rand_state& state;
    int operator()() const { return glibc_rand(state); }
};

} // namespace

private_noise_scope::private_noise_scope(glibc_rand_state& state) : outer_(current_state)
{
    current_state = &state;
}

private_noise_scope::~private_noise_scope() { current_state = outer_; }

void fill_gauss_noise_private(std::complex<double>* out, double scale, int count)
{
    if (current_state == nullptr)
        throw call_error("no generator state for the noise on this thread");
    private_rand draw{*current_state};
    fill_gauss_noise_from(draw, glibc_rand_max, out, scale, count);
}
