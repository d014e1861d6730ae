// What a kernel is passed besides its data: the call's counts, and for a
// fast kernel the choices of its path, its noise and its engine.
#pragma once

#include "core/dimensions.h"
#include "kernels/common/workers.h"
#include "noise/noise_source.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/simd_path.h"

// The counts of a call (core/dimensions.h): Ns transmitted streams, Nr
// receive antennas, T channel uses, bits per transmit dimension.
struct kernel_dims {
    int Ns;
    int Nr;
    int T;
    int bits;
};

inline used_dimensions derive_used_dimensions(const kernel_dims& k)
{
    return derive_used_dimensions(k.Ns, k.Nr, k.T, k.bits);
}

// The choices of a fast kernel, each with the shipped default; every choice
// gives the plain kernel's bits.
struct fast_options {
    simd_path path = simd_path::automatic;       // the instruction set of the row sums
    noise_fill fill = fill_gauss_noise;          // the noise source (the bound draws none)
    sum_engine engine = sum_engine::automatic;   // the engine of the row sums
    sum_engine* chosen = nullptr;                // where given, receives the engine of the first batch
    worker_pool* pool = nullptr;                 // where given, the threads that share the draws
    cancel_check cancel = {};                    // asked between chunks of draws
};
