// The lines that the kernels write for the user ("Nan occours 2.",
// "Standard exception: ..."). A plug-in host shows the C++ library's
// std::cout as the call's output; a caller that reports them otherwise
// (the C interface hands them to Python's warnings) collects them on its
// thread for the length of a call.
#pragma once

#include <string>

// Writes `text` and a newline: to the line_collector of the calling thread
// where one is open, otherwise to std::cout, ended with std::endl.
void write_line(const std::string& text);

// Collects the lines written on the constructing thread while it lives;
// collectors nest, the innermost one collecting.
class line_collector {
public:
    line_collector();
    ~line_collector();
    line_collector(const line_collector&) = delete;
    line_collector& operator=(const line_collector&) = delete;
    // The lines so far, each ended with '\n'.
    const std::string& lines() const { return lines_; }

private:
    friend void write_line(const std::string& text);
    std::string lines_;
    line_collector* outer_;
};
