// The memory a call will take, counted before any of it is taken. With
// memory overcommitted (Linux's default), an allocation of any size succeeds
// and its pages fail only when they are written, where the kernel's
// out-of-memory killer ends the whole host process; so a call is refused
// while it has taken nothing, where its arrays together would exceed the
// machine's physical memory.
#pragma once

#include "complex_rows.h"

#include <cstddef>
#include <initializer_list>

// The machine's physical memory in bytes, read from the system without any
// file (sysinfo on Linux, sysconf elsewhere on POSIX, GlobalMemoryStatusEx on
// Windows); PTRDIFF_MAX where the system does not tell.
std::ptrdiff_t physical_memory();

// A running total of the bytes of a call's arrays, in the order the call
// creates them, against a limit.
class memory_plan {
public:
    explicit memory_plan(std::ptrdiff_t limit) : limit_(limit) {}

    // Counts one array of the product of `counts` elements of `size` bytes
    // each (all non-negative), whose creation fails with `message`. Where
    // the product overflows or the running total passes the limit, the
    // allocation-failure report is written and an allocation_error carrying
    // `message` is thrown, as if that creation had failed.
    void add(const char* message, std::ptrdiff_t size, std::initializer_list<std::ptrdiff_t> counts);

    // Counts a complex row matrix of rows x cols: its entries and its row
    // pointers.
    void add_complex_rows(const char* message, int rows, int cols);

    std::ptrdiff_t total() const { return total_; }

private:
    std::ptrdiff_t limit_;
    std::ptrdiff_t total_ = 0;
};

// A plan against the machine's physical memory.
inline memory_plan machine_memory_plan() { return memory_plan(physical_memory()); }
