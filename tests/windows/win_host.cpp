// The Windows test host: loads the .mexw64 plug-ins from its own folder
// with the stand-in libmx.dll and libmex.dll it is linked with, and checks
// what matters on this platform: the refusals, the lower bound bit for bit,
// sorvane, sorvane_gmi, sorvane_rates and sorvane_mmse bit for bit against
// the plain kernels under the same seeded rand(), sorvane_measured against
// its call on the same data, and the platform's noise range.
#include "tests/support/host_calls.h"
#include "tests/support/reference_estimate.h"
#include "tests/support/reference_gmi.h"
#include "tests/support/reference_measured.h"
#include "tests/support/reference_mmse.h"
#include "tests/support/reference_rates.h"
#include "noise/noise_source.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These two counts are the whole state of the run. A call to check() raises exactly one of them,
// and a failure does not stop the program, so one run reports as many faults as it can reach. The
// exit status at the end depends on failed alone.
int passed = 0;
int failed = 0;

// Only failures print. The text in what is put together by the caller before the call, so it is
// built for passing checks too and can quote the result that was obtained.
void check(bool ok, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 count as different, while two
// NaNs with equal bytes count as the same. A last-bit rounding difference therefore fails a check.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Returns the plug-in's entry point, or null after printing the Windows error code, so callers
// must test the result before calling it. The module handle is not kept or released: the returned
// pointer leads into the module's code and is valid only while the module stays loaded.
mex_function load(const char* file)
{
    HMODULE module = LoadLibraryA(file);
    if (module == nullptr) {
        std::printf("cannot load %s: error %lu\n", file, static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    // GetProcAddress returns a generic function pointer type. The step through void* keeps
    // compilers from warning about a cast between unrelated function types.
    auto f = reinterpret_cast<mex_function>(reinterpret_cast<void*>(GetProcAddress(module, "mexFunction")));
    if (f == nullptr)
        std::printf("%s has no mexFunction: error %lu\n", file, static_cast<unsigned long>(GetLastError()));
    return f;
}

// A generator that hands out a fixed list in order, in place of rand(). Asking for more values
// than the list holds makes at() throw std::out_of_range, so a test also bounds how many draws the
// code may take.
struct scripted {
    std::vector<int> values;
    std::size_t used = 0;
    int operator()() { return values.at(used++); }
};

} // namespace

int main()
{
    const mex_function sorvane = load("sorvane.mexw64");
    const mex_function sorvane_floor = load("sorvane_floor.mexw64");
    check(sorvane != nullptr && sorvane_floor != nullptr, "both plug-ins load");
    // Nearly all the sections below call these two pointers, so nothing useful can run without
    // them. The plug-ins loaded later are guarded one by one instead: if one is missing, that
    // costs a failed check and its own section only.
    if (sorvane == nullptr || sorvane_floor == nullptr) {
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }

    // A list of rows whose inner pairs are real and imaginary part, so this is a 2 x 2 complex
    // matrix. It is kept as a plain list because the reference kernels take that form, while the
    // plug-ins take the array made from it.
    const rows_list h22 = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}};
    // The argument lists further down hold raw pointers obtained with get(), so these owners must
    // stay alive until the last call that uses them.
    const mx_ptr H = complex_matrix(h22), X = complex_matrix(qpsk_pairs());
    const mx_ptr np = real_scalar(0.4), Ns = real_scalar(2), sn = real_scalar(25);
    // Inputs that are wrong in one respect each: a matrix and a scalar of the wrong complexity,
    // then Ns = 3 where H has 2 columns, a negative sim_num, and candidates with 1 column where H
    // needs 2.
    const mx_ptr real_H = real_row({1.0, 2.0}), complex_s = complex_scalar(1, 1);
    const mx_ptr bad_Ns = real_scalar(3), bad_sim = real_scalar(-1);
    const mx_ptr X_narrow = complex_matrix({{{1, 0}}, {{-1, 0}}});

    // Refusals, in the order of the checks.
    const struct {
        mex_function f;
        // The number of outputs the caller asks for, which the plug-ins check as well as their
        // inputs.
        int nlhs;
        std::vector<const mxArray*> args;
        const char* message;
    } refusals[] = {
        {sorvane, 1, {H.get(), X.get(), np.get(), Ns.get()}, "number of inputs errors)"},
        {sorvane_floor, 1, {H.get(), X.get(), np.get()}, "number of inputs errors)"},
        {sorvane, 0, {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, "number of outputs errors"},
        {sorvane, 2, {H.get(), X.get(), np.get()}, "number of inputs errors)"},
        {sorvane, 1, {real_H.get(), X.get(), complex_s.get(), complex_s.get(), complex_s.get()},
         "chnl_eq and sym_mod_mat must be complex"},
        {sorvane, 1, {H.get(), X.get(), np.get(), complex_s.get(), sn.get()}, "noise_power,Ns,and sim_num must be real"},
        {sorvane_floor, 1, {H.get(), X.get(), complex_s.get(), Ns.get()}, "noise_power and Ns must be real"},
        {sorvane_floor, 1, {H.get(), X_narrow.get(), np.get(), Ns.get()},
         "sym_mod_mat must have at least as many columns as chnl_eq"},
        {sorvane_floor, 1, {H.get(), X.get(), np.get(), bad_Ns.get()},
         "Ns must be finite and between 1 and the number of columns of chnl_eq"},
        {sorvane, 1, {H.get(), X.get(), np.get(), Ns.get(), bad_sim.get()},
         "sim_num must be finite, not negative and below 2^31"},
    };
    // Some rows break several rules at once and so pin the order of the checks. Two outputs with
    // three inputs must give the message about inputs, and a real H together with complex scalars
    // must give the message about H. The text must match exactly, and nothing may have been
    // printed.
    for (const auto& r : refusals) {
        const host_result got = call_host(r.f, r.nlhs, r.args);
        check(!got.ok && got.error == r.message && got.out.empty(),
              std::string("refusal \"") + r.message + "\", got \"" + got.error + "\"");
    }

    // The lower bound of h = 1 with +1, -1, bit for bit.
    const mx_ptr h1 = complex_matrix({{{1, 0}}}), pm1 = complex_matrix({{{1, 0}}, {{-1, 0}}});
    const mx_ptr one = real_scalar(1);
    // Both powers are exact in binary, and so are the quotients 4 and 16. At 1.0 the inner sum is
    // 1 + exp(-2) = 1.135335, its log2 is 0.183118, and the bound is 0.557305 - 0.183118 =
    // 0.374187. At 0.25 the exponential is only exp(-8), and the bound is about 0.556821.
    for (double noise_power : {1.0, 0.25}) {
        const mx_ptr p = real_scalar(noise_power);
        const host_result got = call_host(sorvane_floor, 1, {h1.get(), pm1.get(), p.get(), one.get()});
        check(got.ok && got.real_1x1 && same_bits(antipodal_bound(noise_power), got.value),
              "lower bound of h = 1, +-1 at noise power " + std::to_string(noise_power));
    }

    // sorvane against the plain kernel compiled here, under the same seeded
    // generator (the C runtime's rand(), shared with the plug-in).
    const struct { rows_list H; rows_list X; double noise_power, Ns, sim_num; } cases[] = {
        {h22, qpsk_pairs(), 0.4, 2, 40},
        {h22, qpsk_pairs(), 0.01, 2, 40},
        {{{{0.8, 0.1}, {-0.3, 0.5}}}, qpsk_pairs(), 0.4, 1, 10},
        {{{{1, 0}}}, {{{1, 0}}, {{-1, 0}}, {{0, 1}}, {{0, -1}}}, 2.0, 1, 300},
    };
    for (const auto& c : cases) {
        const mx_ptr Hc = complex_matrix(c.H), Xc = complex_matrix(c.X);
        const mx_ptr npc = real_scalar(c.noise_power), Nsc = real_scalar(c.Ns), snc = real_scalar(c.sim_num);
        // Seed directly before the plug-in call: any rand() in between would shift the sequence
        // and break the bitwise match. The plain kernel is handed the same seed as its last
        // argument and runs after the plug-in, so it cannot disturb these draws.
        std::srand(4321);
        const host_result got = call_host(sorvane, 1, {Hc.get(), Xc.get(), npc.get(), Nsc.get(), snc.get()});
        const double expected =
            plain_estimate(c.H, c.X, c.noise_power, static_cast<int>(c.Ns), static_cast<int>(c.sim_num), 4321);
        check(got.ok && got.real_1x1 && same_bits(expected, got.value),
              "sorvane bit for bit against the plain kernel (sim_num " + std::to_string(c.sim_num) + ")");
    }

    // sim_num = 0: NaN, and both warnings on standard output.
    const mx_ptr zero = real_scalar(0);
    const host_result nan_run = call_host(sorvane, 1, {H.get(), X.get(), np.get(), Ns.get(), zero.get()});
    // The NaN is tested with isnan and not by its bits, since many bit patterns are NaN. The two
    // warnings are compared letter for letter, spelling and line ends included.
    check(nan_run.ok && std::isnan(nan_run.value) && nan_run.out == "Nan occours 2.\nNan occours 3.\n",
          "sim_num = 0 warnings, got \"" + nan_run.out + "\"");

    // sorvane_seed seeds the same msvcrt.dll rand() state that sorvane draws
    // from, on this (the host's) thread: seeding through the plug-in gives
    // the bits of the host's own srand.
    const mex_function sorvane_seed = load("sorvane_seed.mexw64");
    check(sorvane_seed != nullptr, "sorvane_seed loads");
    if (sorvane_seed != nullptr) {
        // The seeds cover both ends of the 32-bit unsigned range, 0 and 2^32 - 1, so the cast for
        // srand below loses nothing.
        for (double seed : {0.0, 7.0, 4294967295.0}) {
            const mx_ptr s = real_scalar(seed);
            const host_result seeded = call_host(sorvane_seed, 0, {s.get()});
            const host_result via_plugin = call_host(sorvane, 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            // The run just made has used up draws, so the generator must be set back to the same
            // seed before the second run. Without this line the second run would continue the
            // sequence instead of repeating it.
            std::srand(static_cast<unsigned>(seed));
            const host_result via_host = call_host(sorvane, 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            check(seeded.ok && via_plugin.ok && same_bits(via_host.value, via_plugin.value),
                  "sorvane_seed(" + std::to_string(seed) + ") then sorvane equals srand then sorvane");
        }
        // 4294967296 is 2^32, the first integer past the largest seed accepted, and 2.5 is in
        // range but not whole.
        const mx_ptr s7 = real_scalar(7), frac = real_scalar(2.5), big = real_scalar(4294967296.0);
        const struct { int nlhs; std::vector<const mxArray*> args; const char* message; } seed_refusals[] = {
            {0, {}, "sorvane_seed takes one input, the seed"},
            {1, {s7.get()}, "sorvane_seed returns nothing: call it as a statement, sorvane_seed(seed)"},
            {0, {complex_s.get()}, "seed must be real"},
            {0, {frac.get()}, "seed must be an integer"},
            {0, {big.get()}, "seed must be at most 2^32 - 1 = 4294967295"},
        };
        for (const auto& r : seed_refusals) {
            const host_result got = call_host(sorvane_seed, r.nlhs, r.args);
            check(!got.ok && got.error == r.message, std::string("seed refusal \"") + r.message + "\", got \"" + got.error + "\"");
        }
    }

    // sorvane_gmi: its own refusals, and its result and per-bit rates bit for
    // bit against the plain kernel compiled here under the same seed.
    const mex_function sorvane_gmi = load("sorvane_gmi.mexw64");
    check(sorvane_gmi != nullptr, "sorvane_gmi loads");
    if (sorvane_gmi != nullptr) {
        // The labels 15 down to 0, one for each of the 16 candidates: candidate 5 (0101) gets
        // label 10 (1010), so every bit is the complement of the candidate's index. Doubles go to
        // the plug-in, and an int copy goes to the plain kernel.
        std::vector<double> reversed;
        for (int i = 15; i >= 0; --i)
            reversed.push_back(i);
        const mx_ptr labels = real_row(reversed), short_labels = real_row({0, 1, 2});
        const struct { int nlhs; std::vector<const mxArray*> args; const char* message; } gmi_refusals[] = {
            {1, {H.get(), X.get(), np.get(), Ns.get()}, "number of inputs errors)"},
            {3, {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, "number of outputs errors"},
            {1, {H.get(), X.get(), np.get(), Ns.get(), bad_sim.get(), labels.get()},
             "sim_num must be finite, not negative and below 2^31"},
            {1, {H.get(), X.get(), np.get(), Ns.get(), sn.get(), short_labels.get()},
             "labels must have one element for each of the L = 16 candidates, not 3"},
        };
        for (const auto& r : gmi_refusals) {
            const host_result got = call_host(sorvane_gmi, r.nlhs, r.args);
            check(!got.ok && got.error == r.message && got.out.empty(),
                  std::string("sorvane_gmi refusal \"") + r.message + "\", got \"" + got.error + "\"");
        }
        std::vector<int> reversed_int(reversed.begin(), reversed.end());
        // The plug-in's label argument is optional. Leaving it out corresponds to an empty label
        // vector in the plain kernel, and both forms start from the same seed.
        for (bool with_labels : {false, true}) {
            std::srand(4321);
            const host_result got = with_labels
                ? call_host(sorvane_gmi, 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get(), labels.get()})
                : call_host(sorvane_gmi, 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            const gmi_outcome expected = plain_gmi(h22, qpsk_pairs(), 0.4, 2, 25, 4321,
                                                   with_labels ? reversed_int : std::vector<int>{});
            // 16 candidates carry 4 bits each, hence 4 per-bit rates. The size is tested first,
            // and the loop runs only while same holds, so second is not indexed after a refused
            // call or a short result.
            bool same = got.ok && got.real_1x1 && same_bits(expected.gmi, got.value) && got.second.size() == 4;
            for (std::size_t k = 0; same && k < 4; ++k)
                same = same_bits(expected.per_bit[k], got.second[k]);
            check(same, std::string("sorvane_gmi bit for bit against the plain kernel") +
                            (with_labels ? ", labels 15..0" : ""));
        }
    }

    // sorvane_rates: the refusals of its options, and every field bit for
    // bit against the plain kernel compiled here, by draws with batches under
    // the same seed and by the rule, with priors.
    const mex_function sorvane_rates = load("sorvane_rates.mexw64");
    check(sorvane_rates != nullptr, "sorvane_rates loads");
    if (sorvane_rates != nullptr) {
        // The capital in "Batches" is deliberate input: the run by draws below passes it and must
        // still match the plain kernel with 5 batches, so option names have to be accepted in
        // mixed case.
        const mx_ptr draws = char_row("draws"), batches = char_row("Batches"), quadrature = char_row("quadrature");
        const mx_ptr probs = char_row("probs"), rates = char_row("rates"), floor_name = char_row("floor");
        const mx_ptr five = real_scalar(5), three = real_scalar(3), half = real_row({0.5, 0.5});
        // Unequal priors that add up to 1: four candidates at 0.1875 make 0.75, and the other
        // twelve share 0.25. Equal priors would not show whether probs is used.
        std::vector<double> shaped(16);
        for (int i = 0; i < 16; ++i)
            shaped[i] = i < 4 ? 0.1875 : 0.25 / 12;
        const mx_ptr p = real_row(shaped);
        const struct { std::vector<const mxArray*> args; const char* message; } rates_refusals[] = {
            {{H.get(), X.get(), np.get(), Ns.get()},
             "give draws (random noise draws) or quadrature (the Gauss-Hermite rule's points per real dimension)"},
            {{H.get(), X.get(), np.get(), Ns.get(), draws.get(), sn.get(), quadrature.get(), three.get()},
             "give one of draws and quadrature, not both"},
            {{H.get(), X.get(), np.get(), Ns.get(), quadrature.get(), three.get(), probs.get(), half.get()},
             "probs must have one element for each of the L = 16 candidates, not 2"},
            {{H.get(), X.get(), np.get(), Ns.get(), quadrature.get(), three.get(), rates.get(), floor_name.get()},
             "rates must name mi, gmi or bound: a char row vector such as 'mi' or a cell of them"},
        };
        for (const auto& r : rates_refusals) {
            // A refused call must come back without any field names, so a partly filled result
            // fails here too.
            const rates_outcome got = call_rates(sorvane_rates, r.args);
            check(!got.ok && got.error == r.message && got.names.empty(),
                  std::string("sorvane_rates refusal \"") + r.message + "\", got \"" + got.error + "\"");
        }
        // The braces {25, 0, 5} given to the plain kernel mirror the options passed here: 25
        // draws, no quadrature points, 5 batches. The seed must be set after the refusals above
        // and right before this call.
        std::srand(4321);
        const rates_outcome by_draws = call_rates(sorvane_rates, {H.get(), X.get(), np.get(), Ns.get(), draws.get(),
                                                                  sn.get(), batches.get(), five.get(), probs.get(),
                                                                  p.get()});
        check(same_rates(by_draws, plain_rates(h22, qpsk_pairs(), 0.4, 2, shaped, {}, {25, 0, 5}, {}, 4321)),
              "sorvane_rates by draws bit for bit against the plain kernel: " + by_draws.error);
        // There is no srand here, since the rule uses fixed points and not random draws. The plain
        // kernel is given {0, 3, 0}, which is 3 points and no draws, and its seed of 1 must have
        // no effect on the result.
        const rates_outcome by_rule = call_rates(sorvane_rates, {H.get(), X.get(), np.get(), Ns.get(),
                                                                 quadrature.get(), three.get(), probs.get(), p.get()});
        check(same_rates(by_rule, plain_rates(h22, qpsk_pairs(), 0.4, 2, shaped, {}, {0, 3, 0}, {}, 1)),
              "sorvane_rates by the rule bit for bit against the plain kernel: " + by_rule.error);
    }

    // sorvane_mmse: too many outputs refused, and mi and E bit for bit
    // against the plain kernel compiled here under the same seed.
    const mex_function sorvane_mmse = load("sorvane_mmse.mexw64");
    check(sorvane_mmse != nullptr, "sorvane_mmse loads");
    if (sorvane_mmse != nullptr) {
        // Three outputs is one more than the two this plug-in can give; the inputs are valid, so
        // only the output count can cause the refusal.
        const mmse_outcome refused = call_mmse(sorvane_mmse, 3, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
        check(!refused.ok && refused.error == "number of outputs errors" && refused.outputs == 0,
              "sorvane_mmse refusal \"number of outputs errors\", got \"" + refused.error + "\"");
        // One reference serves both passes of the loop, as the seed is set again inside it. Asking
        // for one output or two must therefore leave the first output's bits unchanged; the last
        // argument of same_mmse says whether the second was requested.
        const mmse_outcome expected = plain_mmse(h22, qpsk_pairs(), 0.4, 2, 25, 4321);
        for (int nlhs : {1, 2}) {
            std::srand(4321);
            const mmse_outcome got = call_mmse(sorvane_mmse, nlhs, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            check(same_mmse(got, expected, nlhs == 2),
                  "sorvane_mmse bit for bit against the plain kernel, " + std::to_string(nlhs) + " outputs: " + got.error);
        }
    }

    // sorvane_measured: its fields against measured_rates compiled here on
    // the same data, and a refusal.
    const mex_function sorvane_measured = load("sorvane_measured.mexw64");
    check(sorvane_measured != nullptr, "sorvane_measured loads");
    if (sorvane_measured != nullptr) {
        const std::vector<measured_case> cases = measured_cases();
        for (std::size_t k = 0; k < cases.size(); ++k) {
            std::string error;
            const std::vector<double> got = call_measured(sorvane_measured, cases[k], error);
            const std::vector<double> expected = direct_measured(cases[k]);
            // Sizes are compared before any element, so a refused call, which yields an empty
            // list, fails without reading past the end, and the text in error then explains why.
            bool same = got.size() == expected.size();
            for (std::size_t f = 0; same && f < got.size(); ++f)
                same = same_bits(got[f], expected[f]);
            check(same, "sorvane_measured case " + std::to_string(k) + " bit for bit against its call: " + error);
        }
        // A copy, so that the shared case stays intact. Index 3 here is element 4 in the message,
        // which counts from 1, and 257 is the first value above L = 256.
        measured_case refused = cases[0];
        refused.sent[3] = 257;
        std::string error;
        check(call_measured(sorvane_measured, refused, error).empty() &&
                  error == "sent must be from 1 to L = 256, the candidates: sent(4) is 257",
              "sorvane_measured refusal of sent(4) = 257, got \"" + error + "\"");
    }

    // The platform's generator: RAND_MAX = 32767, the largest modulus
    // 3.224465412 (u1 = 1/32767), and no platform sample beyond it.
    check(RAND_MAX == 32767, "RAND_MAX is 32767");
    // The inner braces fill values and leave used at 0. The sample may take at most these two
    // draws, because a third would throw.
    scripted draws{{1, 0}};
    cplx sample[1];
    fill_gauss_noise_from(draws, RAND_MAX, sample, noise_scale, 1);
    // The expected figure is sqrt(ln 32767) = sqrt(10.39718), about 3.224465. The tolerance of
    // 1e-9 covers its rounding to nine decimals.
    check(std::fabs(std::abs(sample[0]) - 3.224465412) < 1e-9, "largest modulus 3.224465412");
    std::vector<cplx> noise(100000);
    // A fixed seed makes the 100000 samples the same on every run with this runtime, so a failure
    // can be repeated.
    std::srand(99);
    fill_gauss_noise(noise.data(), noise_scale, static_cast<int>(noise.size()));
    double largest = 0.0;
    for (const cplx& v : noise)
        largest = std::max(largest, std::abs(v));
    // The limit is the rounded figure plus 5e-10, half a unit of its ninth decimal, so a sample
    // exactly at the true maximum still passes.
    check(largest <= 3.2244654125, "platform samples within the largest modulus");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed > 0 ? 1 : 0;
}
