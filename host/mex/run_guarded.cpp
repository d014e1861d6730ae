#include "host/mex/gateway.h"

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

constexpr std::size_t message_capacity = 256;

// Runs the body; on failure copies its text into `message` and returns false.
// All that the body created has been released when this returns.
bool body_caught(entry_body body, const void* context, int nlhs, mxArray* plhs[], int nrhs,
                 const mxArray* prhs[], char* message) noexcept
{
    const char* text = "unexpected internal error";
    try {
        body(context, nlhs, plhs, nrhs, prhs);
        return true;
    } catch (const std::exception& e) {
        std::strncpy(message, e.what(), message_capacity - 1);
        message[message_capacity - 1] = '\0';
        return false;
    } catch (...) {
    }
    std::strncpy(message, text, message_capacity - 1);
    message[message_capacity - 1] = '\0';
    return false;
}

} // namespace

void run_guarded(entry_body body, const void* context, int nlhs, mxArray* plhs[], int nrhs,
                 const mxArray* prhs[])
{
    // The text lives on the stack: a host whose error report jumps out of
    // this frame instead of unwinding it loses nothing.
    char message[message_capacity];
    // The caller's errno is left as it was: the C library's exp and log set
    // ERANGE where a term underflows, and which terms a kernel takes
    // depends on its path.
    const int caller_errno = errno;
    const bool done = body_caught(body, context, nlhs, plhs, nrhs, prhs, message);
    errno = caller_errno;
    if (!done)
        mexErrMsgTxt(message);
}

