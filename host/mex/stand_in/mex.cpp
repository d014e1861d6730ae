// Stand-in libmex: the error report ends the call by throwing, as a C++ host
// unwinds the plug-in's frames.
#include "host/mex/stand_in/stand_in_host.h"

stand_in_mex_error::stand_in_mex_error(const char* text) : std::runtime_error(text) {}
stand_in_mex_error::~stand_in_mex_error() = default;

extern "C" void mexErrMsgTxt(const char* text)
{
    throw stand_in_mex_error(text);
}
