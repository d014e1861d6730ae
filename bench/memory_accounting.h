// The benchmark's memory accounting: the bytes the program holds through
// operator new, and the peak of them since a mark.
#pragma once

#include <cstddef>
#include <string>

// Sets the peak to the bytes held at the call and returns them: the base of a
// following peak_since.
std::size_t mark_peak();

// The peak of the bytes held since mark_peak returned base, over base.
std::size_t peak_since(std::size_t base);

// bytes in MiB, two decimals.
std::string mib(std::size_t bytes);
