/*
 * Keeps a per-thread stack of collectors, linked through outer_ with its top in current_collector;
 * they must be destroyed innermost first, or the pointer put back is wrong.
 */
#include "core/console.h"

#include <iostream>

namespace {
thread_local line_collector* current_collector = nullptr;
} // namespace

line_collector::line_collector() : outer_(current_collector) { current_collector = this; }

line_collector::~line_collector() { current_collector = outer_; }

void write_line(const std::string& text)
{
    if (current_collector != nullptr) {
        current_collector->lines_ += text;
        current_collector->lines_ += '\n';
        return;
    }
    std::cout << text << std::endl;
}
