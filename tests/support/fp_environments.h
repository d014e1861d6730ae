// The floating-point environments a host can leave in force: each directed
// rounding mode set by fesetround (x87 control word and MXCSR) and, on
// x86-64, in MXCSR alone (as _mm_setcsr does, unseen by glibc's fegetround),
// and flush-to-zero with denormals-are-zero. A scope sets one and restores
// the environment it found.
#pragma once

#include <cfenv>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

struct fp_environment {
    const char* name;
    int rounding;        // an FE_ mode for fesetround, or -1
    unsigned mxcsr_set;  // bits set in MXCSR alone (x86-64)
};

inline std::vector<fp_environment> fp_environments()
{
    std::vector<fp_environment> all = {
        {"FE_UPWARD by fesetround", FE_UPWARD, 0},
        {"FE_DOWNWARD by fesetround", FE_DOWNWARD, 0},
        {"FE_TOWARDZERO by fesetround", FE_TOWARDZERO, 0},
    };
#if defined(__x86_64__)
    all.push_back({"upward in MXCSR alone", -1, 0x4000});
    all.push_back({"downward in MXCSR alone", -1, 0x2000});
    all.push_back({"toward zero in MXCSR alone", -1, 0x6000});
    all.push_back({"FTZ and DAZ", -1, 0x8040});
    all.push_back({"FTZ, DAZ and upward in MXCSR", -1, 0xc040});
#endif
    return all;
}

class fp_environment_scope {
public:
    explicit fp_environment_scope(const fp_environment& e)
    {
        std::fegetenv(&saved_);
#if defined(__x86_64__)
        saved_mxcsr_ = _mm_getcsr();
#endif
        if (e.rounding >= 0)
            std::fesetround(e.rounding);
#if defined(__x86_64__)
        if (e.mxcsr_set != 0)
            _mm_setcsr((_mm_getcsr() & ~0x6000u) | e.mxcsr_set);
#endif
    }
    fp_environment_scope(const fp_environment_scope&) = delete;
    fp_environment_scope& operator=(const fp_environment_scope&) = delete;
    ~fp_environment_scope()
    {
        std::fesetenv(&saved_);
#if defined(__x86_64__)
        _mm_setcsr(saved_mxcsr_);
#endif
    }

private:
    std::fenv_t saved_;
#if defined(__x86_64__)
    unsigned saved_mxcsr_ = 0;
#endif
};
