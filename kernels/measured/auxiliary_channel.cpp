#include "kernels/measured/auxiliary_channel.h"
