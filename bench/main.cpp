// Times the plain kernels and the shipped ones on the same inputs in one
// run, the shipped ones three ways: on the row-sum engine alone ("row-sum"),
// with the automatic choice of engine, and forced to cull; checks that
// every result is bit-identical, and prints a table with the "exp floor":
// the time of the exp calls alone that the plain kernel makes, on the same
// arguments. Also the peak memory each kernel takes.
//
//   kernel_bench           full table: plain, row-sum, automatic, culling and
//                          exp floor in turn, medians of at least 5 rounds;
//                          then the speed targets, met or missed
//   kernel_bench --large   the L = 65,536 workloads (one draw) alone: row-sum,
//                          automatic, culling, medians of 3 rounds (--rounds
//                          N to change; about half an hour a round on one
//                          core), the plain kernel (hours there) on every
//                          1,024th row, compared with the culling engine's
//                          row sums and its time estimated from theirs;
//                          --snr dB, once or more, for those SNRs alone;
//                          --only NAME for the workloads whose name starts
//                          with NAME
//   kernel_bench --calibrate  the engines' costs behind the automatic choice
//                          (see simd/culling/cull_choice.cpp); with --gmi, the bit
//                          metric's
//   kernel_bench --check   one short run of every workload at -5 and 30 dB,
//                          the automatic choice and forced culling against the
//                          plain kernels; exit 1 on any difference in bits
//   kernel_bench --gmi     the bit-metric kernels alone: plain, shipped and
//                          the shipped sorvane on the same draws, against the
//                          speed targets, and at L = 4,096 the row-sum engine,
//                          the automatic choice and forced culling
//   kernel_bench --rates   the rates kernel with priors against the uniform
//                          kernels, and one call of every rate against
//                          sorvane_gmi's plus sorvane_floor's, paired on the
//                          same draws, against the speed targets; --snr dB
//                          for those SNRs alone
//   kernel_bench --mmse    the MMSE kernel against sorvane's shipped kernel,
//                          paired on the same draws, against the speed
//                          target, with the plain MMSE kernel's bits
//                          checked; --snr dB for those SNRs alone
//   kernel_bench --measured  the measured rates' whole call against
//                          sorvane's shipped kernel per row and draw, with
//                          the plain kernel's bits checked, against the
//                          speed targets
//   kernel_bench --sse2    the shipped kernels on SSE2 lanes (with the exp lanes
//                          where the platform's exp is their variant)
//   kernel_bench --scalar  on SSE2 lanes with the platform's scalar exp
//   kernel_bench --generic on the portable path
#include "bench/modes/modes.h"
#include "bench/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A mode: the flag that selects it (null: the default), whether the path
// line heads its output, and its function. The first mode whose flag is
// set runs.
struct mode {
    bool bench_options::*flag;
    bool path_line;
    int (*run)(const bench_options&);
};

const mode modes[] = {
    {&bench_options::calibrate, false, calibrate_mode},
    {&bench_options::gmi, true, gmi_mode},
    {&bench_options::rates, true, rates_mode},
    {&bench_options::mmse, true, mmse_mode},
    {&bench_options::measured, true, measured_mode},
    {&bench_options::large, true, large_mode},
    {nullptr, true, table_mode},
};

// The flags of the command line.
const struct {
    const char* option;
    bool bench_options::*flag;
} flags[] = {
    {"--check", &bench_options::check},
    {"--large", &bench_options::large},
    {"--calibrate", &bench_options::calibrate},
    {"--gmi", &bench_options::gmi},
    {"--rates", &bench_options::rates},
    {"--mmse", &bench_options::mmse},
    {"--measured", &bench_options::measured},
};

// --sse2, --scalar and --generic force the fast kernels' path; the SSE2
// ones where the machine has it. False for another argument.
bool read_path(const char* arg, simd_path& path)
{
    if (std::strcmp(arg, "--sse2") == 0 && simd_path_available(simd_path::sse2))
        path = simd_path_available(simd_path::sse2_vexp) ? simd_path::sse2_vexp : simd_path::sse2;
    else if (std::strcmp(arg, "--scalar") == 0 && simd_path_available(simd_path::sse2))
        path = simd_path::sse2;
    else if (std::strcmp(arg, "--generic") == 0)
        path = simd_path::generic;
    else
        return false;
    return true;
}

// Argument a (and its value, which a then passes) into o; false for an
// argument the benchmark does not take.
bool read_argument(int argc, char** argv, int& a, bench_options& o)
{
    for (const auto& f : flags)
        if (std::strcmp(argv[a], f.option) == 0) {
            o.*f.flag = true;
            return true;
        }
    const bool has_value = a + 1 < argc;
    if (std::strcmp(argv[a], "--rounds") == 0 && has_value)
        o.rounds = std::atoi(argv[++a]);
    else if (std::strcmp(argv[a], "--only") == 0 && has_value)
        o.only_workload = argv[++a];
    else if (std::strcmp(argv[a], "--snr") == 0 && has_value)
        o.only_snr.push_back(std::atof(argv[++a]));
    else
        return read_path(argv[a], o.path);
    return true;
}

void print_path_line(const bench_options& o)
{
    const simd_path path = o.path;
    std::printf("shipped path: %s; %s, medians of at least %d rounds\n",
                path == simd_path::avx2_fma_vexp ? "AVX2 lanes, AVX2+FMA exp lanes"
                : path == simd_path::sse2_vexp   ? "SSE2 lanes, SSE2 exp lanes"
                : path == simd_path::sse2        ? "SSE2 lanes, scalar exp"
                                                 : "portable",
                o.large ? "row-sum, automatic and culling in turn"
                        : "plain, row-sum, automatic, culling and exp floor in turn",
                repeats_of(o));
}

} // namespace

int main(int argc, char** argv)
{
    bench_options o;
    o.path = choose_simd_path(1e9);
    for (int a = 1; a < argc; ++a)
        if (!read_argument(argc, argv, a, o)) {
            std::fprintf(stderr, "usage: kernel_bench [--check] [--gmi] [--rates] [--mmse] [--measured] [--large] [--rounds N] [--snr dB]... [--only NAME]"
                                 " [--sse2 | --scalar | --generic]"
                                 " | --calibrate\n");
            return 2;
        }
    for (const mode& m : modes)
        if (m.flag == nullptr || o.*m.flag) {
            if (m.path_line)
                print_path_line(o);
            return m.run(o);
        }
    return 0;
}
