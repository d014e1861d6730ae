// How a fast kernel shares out independent work, and how its caller ends a
// long call early. The kernels themselves start no thread: a host that
// runs them on several (the C interface that Python loads) passes a pool.
#pragma once

#include <functional>

// Runs task(w) for w = 0..size() - 1, each on a thread of its own in the
// caller's floating-point environment, and returns when all have returned;
// an exception of a task is rethrown, the lowest w's first.
class worker_pool {
public:
    virtual ~worker_pool() = default;
    virtual int size() const = 0;
    virtual void run(const std::function<void(int)>& task) = 0;
};

// Asked on the calling thread between chunks of a call's work: a nonzero
// poll(context) ends the call with call_cancelled.
struct cancel_check {
    int (*poll)(void* context) = nullptr;
    void* context = nullptr;
};

// Throws call_cancelled where the check's poll says so.
void check_cancel(const cancel_check& c);
