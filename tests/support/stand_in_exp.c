/* A stand-in exp, preloaded into a test program: the platform's exp with
 * its last bit moved toward zero wherever that changes it. Both the plain
 * and the fast kernels then compute with it, and the fast kernels must find
 * that their exp lanes no longer match the platform and take the scalar exp. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>

double exp(double x)
{
    static double (*real_exp)(double) = 0;
    if (real_exp == 0)
        real_exp = (double (*)(double))dlsym(RTLD_NEXT, "exp");
    const double y = real_exp(x);
    return y > 0.0 && y < 1.0 ? nextafter(y, 0.0) : y;
}
