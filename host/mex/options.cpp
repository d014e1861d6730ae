#include "host/mex/options.h"

#include "core/errors.h"

#include <cstring>
#include <string>

namespace {

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

// "a, b and c" (or "a, b or c"): the option names for the messages.
std::string listed(const option_names& options, const char* last)
{
    std::string text;
    for (int o = 0; o < options.count; ++o)
        text += (o == 0 ? "" : o + 1 == options.count ? last : ", ") + std::string(options.names[o]);
    return text;
}

// An option name in the messages: what the caller wrote, or its first 40
// characters. The whole row is read: where the buffer is too short, Octave's
// mxGetString writes nothing and MATLAB's the buffer's worth.
std::string shown_name(const mxArray* a)
{
    const std::size_t shown = 40;
    std::string text(mxGetN(a) + 1, '\0');
    mxGetString(a, &text[0], text.size());
    text.resize(std::strlen(text.c_str()));
    if (text.size() <= shown)
        return "'" + text + "'";
    return "'" + text.substr(0, shown) + "...'";
}

int option_index(const option_names& options, const char* name)
{
    for (int o = 0; o < options.count; ++o)
        if (std::strcmp(options.names[o], name) == 0)
            return o;
    return -1;
}

} // namespace

bool lower_char_row(const mxArray* a, char* text, std::size_t capacity)
{
    text[0] = '\0';
    if (!mxIsChar(a) || mxGetM(a) != 1 || mxGetN(a) >= capacity)
        return false;
    if (mxGetString(a, text, capacity) != 0) {
        text[0] = '\0';
        return false;
    }
    // ASCII only: the names are ASCII, and the C library's tolower would
    // read the locale.
    for (char* c = text; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    return true;
}

void read_options(int nrhs, const mxArray* prhs[], int first, const option_names& options, const mxArray* values[])
{
    int given_at[32];
    for (int o = 0; o < options.count; ++o) {
        values[o] = nullptr;
        given_at[o] = -1;
    }
    for (int p = first; p < nrhs; p += 2) {
        char name[32];
        if (!mxIsChar(prhs[p]) || mxGetM(prhs[p]) != 1)
            refuse("input " + std::to_string(p + 1) + " must be the name of an option (" + listed(options, " or ") +
                   "), a char row vector");
        const int o = lower_char_row(prhs[p], name, sizeof name) ? option_index(options, name) : -1;
        if (o < 0)
            refuse("unknown option " + shown_name(prhs[p]) + " (input " + std::to_string(p + 1) +
                   "): the options are " + listed(options, " and "));
        if (given_at[o] >= 0)
            refuse("option '" + std::string(options.names[o]) + "' is given twice, as inputs " +
                   std::to_string(given_at[o] + 1) + " and " + std::to_string(p + 1));
        if (p + 1 >= nrhs)
            refuse("option '" + std::string(options.names[o]) + "' has no value: input " + std::to_string(p + 1) +
                   " is the last");
        given_at[o] = p;
        values[o] = prhs[p + 1];
    }
}

double option_scalar(const mxArray* a, const char* name)
{
    const std::string n = name;
    if (mxIsComplex(a))
        refuse(n + " must be real");
    if (!mxIsDouble(a) || mxIsSparse(a))
        refuse(n + " must be a full double scalar");
    if (mxGetNumberOfElements(a) == 0)
        refuse(n + " must not be empty");
    if (mxGetNumberOfElements(a) != 1)
        refuse(n + " must be a scalar, not an array");
    return mxGetPr(a)[0];
}
