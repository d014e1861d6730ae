// The noise of fill_gauss_noise drawn from a generator state of the caller's
// in place of the C library's one shared rand(): calls on different threads
// neither share nor disturb each other's draws.
#pragma once

#include "core/glibc_rand.h"

#include <complex>

// While a scope lives, fill_gauss_noise_private on its thread draws from
// its state; scopes nest, the innermost one serving.
class private_noise_scope {
public:
    explicit private_noise_scope(glibc_rand_state& state);
    private_noise_scope(const private_noise_scope&) = delete;
    private_noise_scope& operator=(const private_noise_scope&) = delete;
    ~private_noise_scope();

private:
    glibc_rand_state* outer_;
};

// fill_gauss_noise's samples with glibc's rand() sequence taken from the
// state of this thread's innermost private_noise_scope: after
// glibc_srand(s), the bits that fill_gauss_noise gives on Linux after
// srand(s). Throws call_error when no scope is open on this thread.
void fill_gauss_noise_private(std::complex<double>* out, double scale, int count);
