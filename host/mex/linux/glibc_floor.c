/* Definitions linked into each Linux plug-in so that it imports no glibc
 * symbol version above 2.17, whatever glibc it is built on. The static
 * libstdc++ and the kernels bind to these hidden definitions; the plug-in's
 * version script keeps them out of its exports.
 *
 * Each forwarder is compiled only where the build host's glibc gives the
 * plain symbol a default version above 2.17. Elsewhere the plain symbol
 * already binds to its old version, and a forwarder would be wrong: its
 * name@GLIBC_2.2.5 reference is then the default version, which the linker
 * resolves to the same-named definition beside it, the forwarder itself (a
 * call that jumps to itself forever).
 *
 * exp, log and pow (default version GLIBC_2.29 from glibc 2.29): the new
 * versions skip the old SVID error handling; exp@GLIBC_2.2.5,
 * log@GLIBC_2.2.5 and pow@GLIBC_2.2.5 are the entry points every x86-64
 * glibc has, and on glibc 2.28 and newer they return the same values as the
 * new ones (they only add errno handling around the same function). The calls go through the GOT (noplt): one
 * indirect jump, no lazy binding.
 *
 * pthread_once (default version GLIBC_2.34 from glibc 2.34, when it moved
 * from libpthread into libc): libstdc++ calls it for std::call_once and the
 * locale set-up. Before glibc 2.34 it lived in libpthread.so.0, which is
 * therefore NEEDED; pthread_once@GLIBC_2.2.5 names it on every glibc.
 *
 * pthread_create and pthread_join (default version GLIBC_2.34 likewise):
 * std::thread's, in the C interface's threads (the plug-ins start none);
 * before 2.34 in libpthread.so.0 at GLIBC_2.2.5.
 *
 * __libc_single_threaded (glibc 2.32): a libstdc++ built on glibc 2.32 or
 * newer skips atomic reference counting while it reads nonzero. A constant
 * 0 makes it always take the thread-safe path, which is correct in every
 * process. Before 2.32 nothing refers to it. */

#include <features.h>

#if defined(__x86_64__) && defined(__GLIBC__)

#define SORVANE_GLIBC_AT_LEAST(major, minor) \
    (__GLIBC__ > (major) || (__GLIBC__ == (major) && __GLIBC_MINOR__ >= (minor)))

/* GCC's noplt; clang has only the -fno-plt flag, and calls through the PLT. */
#if defined(__clang__)
#define SORVANE_NOPLT
#else
#define SORVANE_NOPLT __attribute__((noplt))
#endif

#if SORVANE_GLIBC_AT_LEAST(2, 29)
double sorvane_exp_2_2_5(double x) SORVANE_NOPLT;
double sorvane_log_2_2_5(double x) SORVANE_NOPLT;
__asm__(".symver sorvane_exp_2_2_5, exp@GLIBC_2.2.5");
__asm__(".symver sorvane_log_2_2_5, log@GLIBC_2.2.5");
double sorvane_pow_2_2_5(double x, double y) SORVANE_NOPLT;
__asm__(".symver sorvane_pow_2_2_5, pow@GLIBC_2.2.5");

__attribute__((visibility("hidden"))) double exp(double x)
{
    return sorvane_exp_2_2_5(x);
}

__attribute__((visibility("hidden"))) double log(double x)
{
    return sorvane_log_2_2_5(x);
}

__attribute__((visibility("hidden"))) double pow(double x, double y)
{
    return sorvane_pow_2_2_5(x, y);
}
#endif

#if SORVANE_GLIBC_AT_LEAST(2, 34)
typedef int sorvane_once_t;
int sorvane_pthread_once_2_2_5(sorvane_once_t* once, void (*init)(void)) SORVANE_NOPLT;
__asm__(".symver sorvane_pthread_once_2_2_5, pthread_once@GLIBC_2.2.5");

__attribute__((visibility("hidden"))) int pthread_once(sorvane_once_t* once, void (*init)(void))
{
    return sorvane_pthread_once_2_2_5(once, init);
}

typedef unsigned long sorvane_thread_t;
int sorvane_pthread_create_2_2_5(sorvane_thread_t* thread, const void* attributes, void* (*start)(void*),
                                 void* argument) SORVANE_NOPLT;
int sorvane_pthread_join_2_2_5(sorvane_thread_t thread, void** result) SORVANE_NOPLT;
__asm__(".symver sorvane_pthread_create_2_2_5, pthread_create@GLIBC_2.2.5");
__asm__(".symver sorvane_pthread_join_2_2_5, pthread_join@GLIBC_2.2.5");

__attribute__((visibility("hidden"))) int pthread_create(sorvane_thread_t* thread, const void* attributes,
                                                         void* (*start)(void*), void* argument)
{
    return sorvane_pthread_create_2_2_5(thread, attributes, start, argument);
}

__attribute__((visibility("hidden"))) int pthread_join(sorvane_thread_t thread, void** result)
{
    return sorvane_pthread_join_2_2_5(thread, result);
}
#endif

#if SORVANE_GLIBC_AT_LEAST(2, 32)
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
#endif

#endif
