// The failures that end a host call. Each is a C++ exception inside, caught
// once at the entry point, whose text is what the caller sees; the types tell
// a host what kind of failure it is (Python raises ValueError, MemoryError or
// RuntimeError by them).
#pragma once

#include <exception>
#include <stdexcept>

// A failure that ends the host call, e.g. "NaN occours 1.".
struct call_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call refused by its checks: the text names the input and what is wrong
// with it.
struct refusal : call_error {
    using call_error::call_error;
};

// Memory that could not be had, or that the memory plan refuses: the text
// names the array, "not enough memory for ...".
struct allocation_error : call_error {
    using call_error::call_error;
};

// A call that its caller ended before it was done (a cancel check).
struct call_cancelled : call_error {
    using call_error::call_error;
};

// The one line written when memory cannot be had:
// "Standard exception: " + what(), ended with std::endl.
void report_allocation_failure(const std::exception& e);

// Runs `create` as one guarded region: a std::exception leaving it is
// reported with report_allocation_failure and turned into an
// allocation_error carrying `message`. Whatever `create` made must be held
// by owners.
template <class Create>
void guarded_creation(Create&& create, const char* message)
{
    try {
        create();
    } catch (const std::exception& e) {
        report_allocation_failure(e);
        throw allocation_error(message);
    }
}
