#include "kernels/measured/measured_call.h"
