// The benchmark's modes; each returns the program's exit status.
#pragma once

#include "bench/options.h"

// The engine table of the L = 256 and 4,096 workloads, the speed targets,
// then the bit-metric tables; with o.check one short run of bits only.
int table_mode(const bench_options& o);

// The engine table of the L = 65,536 workloads.
int large_mode(const bench_options& o);

// The bit-metric tables alone.
int gmi_mode(const bench_options& o);

// The rates kernel against the uniform kernels, paired.
int rates_mode(const bench_options& o);

// The MMSE kernel against sorvane's, paired.
int mmse_mode(const bench_options& o);

// The measured rates' call against sorvane's kernel, paired.
int measured_mode(const bench_options& o);

// The engines' costs behind the automatic choice; with o.gmi the bit metric's.
int calibrate_mode(const bench_options& o);

// The bit-metric tables (gmi.cpp): false on a difference in bits or,
// outside a check, a speed target missed.
bool gmi_tables(const bench_options& o);
