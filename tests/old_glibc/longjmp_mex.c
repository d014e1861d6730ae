/* A libmex whose error report leaves the plug-in by longjmp, as MATLAB's C
 * host does: no C++ unwinding crosses back into the plug-in. The host sets
 * the jump target before each call. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

jmp_buf* host_error_jump = 0;
char host_error_text[256];

void mexErrMsgTxt(const char* text)
{
    snprintf(host_error_text, sizeof host_error_text, "%s", text);
    if (host_error_jump != 0)
        longjmp(*host_error_jump, 1);
    fprintf(stderr, "mexErrMsgTxt outside a call: %s\n", text);
    abort();
}
