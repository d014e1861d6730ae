#include "core/errors.h"

#include <iostream>

void report_allocation_failure(const std::exception& e)
{
    std::cout << "Standard exception: " << e.what() << std::endl;
}
