/* Definitions linked into each Linux plug-in so that it imports no glibc
 * symbol version above 2.17, whatever glibc it is built on. The static
 * libstdc++ and the kernels bind to these hidden definitions; the plug-in's
 * version script keeps them out of its exports.
 *
 * exp and log: since glibc 2.29 the default versions skip the old SVID error
 * handling; exp@GLIBC_2.2.5 and log@GLIBC_2.2.5 are the entry points every
 * x86-64 glibc has, and on glibc 2.28 and newer they return the same values
 * as the new ones (they only add errno handling around the same function).
 * The calls go through the GOT (noplt): one indirect jump, no lazy binding.
 *
 * pthread_once: libstdc++ calls it for std::call_once and the locale set-up.
 * Before glibc 2.34 it lived in libpthread.so.0, which is therefore NEEDED;
 * pthread_once@GLIBC_2.2.5 names it on every glibc.
 *
 * __libc_single_threaded (glibc 2.32): libstdc++ skips atomic reference
 * counting while it reads nonzero. A constant 0 makes it always take the
 * thread-safe path, which is correct in every process. */

#if defined(__x86_64__)

/* GCC's noplt; clang has only the -fno-plt flag, and calls through the PLT. */
#if defined(__clang__)
#define SORVANE_NOPLT
#else
#define SORVANE_NOPLT __attribute__((noplt))
#endif

double sorvane_exp_2_2_5(double x) SORVANE_NOPLT;
double sorvane_log_2_2_5(double x) SORVANE_NOPLT;
__asm__(".symver sorvane_exp_2_2_5, exp@GLIBC_2.2.5");
__asm__(".symver sorvane_log_2_2_5, log@GLIBC_2.2.5");

__attribute__((visibility("hidden"))) double exp(double x)
{
    return sorvane_exp_2_2_5(x);
}

__attribute__((visibility("hidden"))) double log(double x)
{
    return sorvane_log_2_2_5(x);
}

typedef int sorvane_once_t;
int sorvane_pthread_once_2_2_5(sorvane_once_t* once, void (*init)(void)) SORVANE_NOPLT;
__asm__(".symver sorvane_pthread_once_2_2_5, pthread_once@GLIBC_2.2.5");

__attribute__((visibility("hidden"))) int pthread_once(sorvane_once_t* once, void (*init)(void))
{
    return sorvane_pthread_once_2_2_5(once, init);
}

__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;

#endif
