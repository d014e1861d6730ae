/*
 * Reports through write_line, so an open line_collector captures the text.
 */
#include "core/errors.h"

#include "core/console.h"

#include <string>

void report_allocation_failure(const std::exception& e)
{
    write_line(std::string("Standard exception: ") + e.what());
}
