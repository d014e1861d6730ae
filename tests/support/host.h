// The Linux test host: the stand-in calls, the test helpers, and the
// process's resident size.
#pragma once

#include "tests/support/host_calls.h"
#include "tests/support/support.h"

#include <cstdio>
#include <unistd.h>

// Resident set size of this process, in bytes.
inline long resident_bytes()
{
    long pages_total = 0, pages_resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2)
            pages_resident = 0;
        std::fclose(f);
    }
    return pages_resident * sysconf(_SC_PAGESIZE);
}
