// The closing step of the Monte Carlo estimate, shared by its kernels.
#pragma once

// result = R - ((E/sim_num + (A/sim_num)/L) / (T ln 2)), R = Ns*bits, ln 2
// as result_ln2 gives it, with "Nan occours 2." when A/sim_num is NaN and
// "Nan occours 3." when the result is.
double mutual_info_result(double A, double E, int sim_num, int L, int T, int Ns, int bits);
