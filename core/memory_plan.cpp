/*
 * Sums the bytes a call's arrays will take and refuses the call once the sum passes a limit. A
 * count of -1 marks a product or sum beyond PTRDIFF_MAX, while a memory size the system does not
 * tell becomes PTRDIFF_MAX, leaving overflow as the one ground for refusal. A refusal is first
 * reported, then thrown.
 */
#include "memory_plan.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/sysinfo.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::ptrdiff_t most = PTRDIFF_MAX;

// a * b for a, b >= 0, or -1 where it exceeds PTRDIFF_MAX.
std::ptrdiff_t product(std::ptrdiff_t a, std::ptrdiff_t b)
{
    // Dividing instead of multiplying keeps the test itself from overflowing; a = 0 is let through
    // before the division.
    if (a < 0 || b < 0 || (a != 0 && b > most / a))
        return -1;
    return a * b;
}

// printf's text into `text`, by vsnprintf, which the C++ library calls too
// (so the plug-ins import nothing more).
void print_into(char* text, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, size, format, args);
    va_end(args);
}

// What the allocation-failure report shows for a refused plan: a standard
// exception of the allocation kind, whose text says what the call needs.
class refused_plan : public std::bad_alloc {
public:
    // The text is formatted here into a fixed buffer, so that what() neither allocates nor throws;
    // vsnprintf cuts it to fit.
    refused_plan(std::ptrdiff_t needed, std::ptrdiff_t limit)
    {
        if (needed < 0)
            print_into(text_, sizeof text_, "the call needs more than 2^63 bytes of memory");
        else
            print_into(text_, sizeof text_, "the call needs %lld bytes of memory, more than the %lld bytes of the machine",
                          static_cast<long long>(needed), static_cast<long long>(limit));
    }
    const char* what() const noexcept override { return text_; }

private:
    char text_[128];
};

} // namespace

std::ptrdiff_t physical_memory()
{
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return most;
    return status.ullTotalPhys > static_cast<unsigned long long>(most) ? most
                                                                       : static_cast<std::ptrdiff_t>(status.ullTotalPhys);
#elif defined(__linux__)
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return most;
    const std::ptrdiff_t bytes = product(static_cast<std::ptrdiff_t>(info.totalram), info.mem_unit);
    return bytes < 0 ? most : bytes;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return most;
    const std::ptrdiff_t bytes = product(pages, page);
    return bytes < 0 ? most : bytes;
#endif
}

void memory_plan::add(const char* message, std::ptrdiff_t size, std::initializer_list<std::ptrdiff_t> counts)
{
    std::ptrdiff_t bytes = size;
    // Once -1, bytes stays -1: a later count of 0 cannot hide an overflow.
    for (const std::ptrdiff_t n : counts)
        bytes = bytes < 0 ? -1 : product(bytes, n);
    // Comparing with most - total_ avoids forming a sum that overflows. With a limit of 100 and 60
    // counted, 40 more bytes pass and 41 are refused.
    const std::ptrdiff_t total = bytes < 0 || bytes > most - total_ ? -1 : total_ + bytes;
    if (total < 0 || total > limit_) {
        report_allocation_failure(refused_plan(total, limit_));
        throw allocation_error(message);
    }
    total_ = total;
}

void memory_plan::add_complex_rows(const char* message, int rows, int cols)
{
    // Each row costs its entries plus its one pointer: with 16-byte entries and 8-byte pointers, 4
    // columns take 72 bytes, so 1000 rows count as 72000.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(sizeof(std::complex<double>)) * cols +
                               static_cast<std::ptrdiff_t>(sizeof(std::complex<double>*));
    add(message, row, {rows});
}
