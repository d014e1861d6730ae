/*
 * Turns a nonzero poll into an exception; a null poll never cancels.
 */
#include "kernels/common/workers.h"

#include "core/errors.h"

void check_cancel(const cancel_check& c)
{
    if (c.poll != nullptr && c.poll(c.context) != 0)
        throw call_cancelled("the call was cancelled");
}
