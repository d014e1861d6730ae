// The extension module sorvane._kernels: the plug-ins' kernels for Python.
// The package's .py files check the arguments' types and shapes and hand
// over C-order complex128 matrices; this file checks the sizes with the
// plug-ins' own messages, copies the data, and runs the kernels with the
// GIL released. A C++ exception leaves here only as a Python exception.
#include "core/call_checks.h"
#include "core/complex_rows.h"
#include "core/dimensions.h"
#include "core/glibc_rand.h"
#include "core/memory_plan.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "noise/private_noise.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/bit_metric/gmi_fast.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

using complex_matrix = py::array_t<std::complex<double>, py::array::c_style>;
using real_array = py::array_t<double, py::array::c_style>;

// The fast kernels' choices with the noise from the caller's generator state.
const fast_options private_noise = {simd_path::automatic, fill_gauss_noise_private};

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

// The dimensions of one call, checked as the plug-ins check them.
struct call_sizes {
    int M, N, K;
    int Ns;
    entry_dimensions d;
};

call_sizes checked_sizes(const complex_matrix& H, const complex_matrix& X, long long Ns)
{
    if (H.ndim() != 2 || X.ndim() != 2)
        refuse("chnl_eq and sym_mod_mat must be 2-D arrays");
    const std::size_t M = H.shape(0), N = H.shape(1), K = X.shape(0);
    check_channel_sizes(M, N);
    check_candidate_sizes(K, X.shape(1), N);
    call_sizes s;
    s.M = static_cast<int>(M);
    s.N = static_cast<int>(N);
    s.K = static_cast<int>(K);
    s.Ns = checked_Ns(static_cast<double>(Ns), s.N);
    s.d = checked_dimensions(s.M, s.N, s.K, s.Ns);
    return s;
}

// The kernels' counts of a checked call.
kernel_dims dims_of(const call_sizes& s) { return {s.Ns, s.d.Nr, s.d.T, s.d.bits}; }

const char* const inputs_memory = "not enough memory for chnl_eq and sym_mod_mat";
const char* const labels_memory = "not enough memory for the labels";

// Counts a call's copies of H and X into `plan`: the contiguous copies the
// module makes while it holds the GIL, and the row matrices the kernel
// normalises in place.
void plan_inputs(memory_plan& plan, const call_sizes& s)
{
    plan.add(inputs_memory, sizeof(std::complex<double>), {s.M, s.N});
    plan.add(inputs_memory, sizeof(std::complex<double>), {s.K, s.N});
    plan.add_complex_rows(inputs_memory, s.M, s.N);
    plan.add_complex_rows(inputs_memory, s.K, s.N);
}

// The first `cols` columns of each row of the C-order matrix a, as one
// contiguous copy that each kernel call reads its matrices from.
std::vector<std::complex<double>> first_columns(const complex_matrix& a, int rows, int cols)
{
    std::vector<std::complex<double>> v(static_cast<std::size_t>(rows) * cols);
    const std::ptrdiff_t stride = a.shape(1);
    for (int r = 0; r < rows; ++r)
        std::memcpy(&v[static_cast<std::size_t>(r) * cols], a.data() + r * stride,
                    static_cast<std::size_t>(cols) * sizeof(std::complex<double>));
    return v;
}

// The kernels normalise H in place: every call gets matrices of its own.
void fill_rows(complex_rows& m, const std::vector<std::complex<double>>& v, int rows, int cols)
{
    guarded_creation([&] { m.create(rows, cols); }, inputs_memory);
    const complex_row_matrix p = m.get();
    for (int r = 0; r < rows; ++r)
        std::memcpy(p[r], &v[static_cast<std::size_t>(r) * cols],
                    static_cast<std::size_t>(cols) * sizeof(std::complex<double>));
}

std::vector<double> mutual_information(const complex_matrix& H, const complex_matrix& X,
                                       double noise_power, long long Ns, long long sim_num,
                                       std::uint32_t seed, int batches)
{
    const call_sizes s = checked_sizes(H, X, Ns);
    const int draws = checked_sim_num(static_cast<double>(sim_num));
    if (batches < 1)
        refuse("batches must be at least 1");
    memory_plan plan = machine_memory_plan();
    plan.add("not enough memory for the estimates", sizeof(double), {batches});
    plan_inputs(plan, s);
    plan_mutual_info(plan, draws, dims_of(s));
    const std::vector<std::complex<double>> h = first_columns(H, s.M, s.N);
    const std::vector<std::complex<double>> x = first_columns(X, s.K, s.N);
    std::vector<double> estimates(static_cast<std::size_t>(batches));

    py::gil_scoped_release unlocked;
    // One generator for all batches: batch b continues where b - 1 ended,
    // as consecutive plug-in calls after sorvane_seed(seed) do.
    glibc_rand_state state = glibc_srand(seed);
    private_noise_scope noise(state);
    for (int b = 0; b < batches; ++b) {
        complex_rows Hb, Xb;
        fill_rows(Hb, h, s.M, s.N);
        fill_rows(Xb, x, s.K, s.N);
        estimates[b] = mutual_info_fast(Hb.get(), Xb.get(), noise_power, draws,
                                        dims_of(s), private_noise);
    }
    return estimates;
}

double lower_bound(const complex_matrix& H, const complex_matrix& X, double noise_power, long long Ns)
{
    const call_sizes s = checked_sizes(H, X, Ns);
    memory_plan plan = machine_memory_plan();
    plan_inputs(plan, s);
    plan_lower_bound(plan, dims_of(s));
    const std::vector<std::complex<double>> h = first_columns(H, s.M, s.N);
    const std::vector<std::complex<double>> x = first_columns(X, s.K, s.N);

    py::gil_scoped_release unlocked;
    complex_rows Hc, Xc;
    fill_rows(Hc, h, s.M, s.N);
    fill_rows(Xc, x, s.K, s.N);
    return lower_bound_fast(Hc.get(), Xc.get(), noise_power, dims_of(s));
}

// The labels of the L candidates, checked as the plug-in sorvane_gmi checks
// them, with its messages, in its order: length, shape, then element by
// element non-integer or out of range, then the first repeated value (the
// package has refused complex and non-numeric data). A vector has at most
// one dimension above 1. Without labels candidate i carries label i.
std::vector<int> checked_labels(const std::optional<real_array>& given, int L)
{
    std::vector<int> labels(static_cast<std::size_t>(L));
    if (!given) {
        for (int i = 0; i < L; ++i)
            labels[i] = i;
        return labels;
    }
    const real_array& a = *given;
    check_label_count(static_cast<std::size_t>(a.size()), L);
    int long_dimensions = 0;
    for (py::ssize_t k = 0; k < a.ndim(); ++k)
        long_dimensions += a.shape(k) > 1;
    check_label_shape(long_dimensions <= 1);
    read_labels(a.data(), L, labels.data());
    std::vector<int> first(static_cast<std::size_t>(L));
    check_distinct_labels(labels.data(), L, first.data());
    return labels;
}

std::pair<double, py::array_t<double>> gmi(const complex_matrix& H, const complex_matrix& X, double noise_power,
                                           long long Ns, long long sim_num, std::uint32_t seed,
                                           const std::optional<real_array>& labels)
{
    const call_sizes s = checked_sizes(H, X, Ns);
    const int draws = checked_sim_num(static_cast<double>(sim_num));
    const used_dimensions dim = derive_used_dimensions(dims_of(s));
    const int m = dim.m;
    memory_plan plan = machine_memory_plan();
    plan.add(labels_memory, sizeof(int), {2, dim.L});
    plan_inputs(plan, s);
    plan_gmi(plan, draws, dims_of(s));
    const std::vector<int> b = checked_labels(labels, dim.L);
    const std::vector<std::complex<double>> h = first_columns(H, s.M, s.N);
    const std::vector<std::complex<double>> x = first_columns(X, s.K, s.N);
    // per_bit(k): label bit k, k = 0 the most significant.
    std::vector<double> per_bit(static_cast<std::size_t>(m));
    double rate;
    {
        py::gil_scoped_release unlocked;
        glibc_rand_state state = glibc_srand(seed);
        private_noise_scope noise(state);
        complex_rows Hc, Xc;
        fill_rows(Hc, h, s.M, s.N);
        fill_rows(Xc, x, s.K, s.N);
        rate = gmi_fast(Hc.get(), Xc.get(), noise_power, draws, dims_of(s),
                        b.data(), per_bit.data(), private_noise);
    }
    py::array_t<double> out(m);
    if (m > 0)
        std::memcpy(out.mutable_data(), per_bit.data(), static_cast<std::size_t>(m) * sizeof(double));
    return {rate, out};
}

// The first `count` draws of glibc's rand() after srand(seed), from the
// module's own generator.
py::array_t<std::int32_t> glibc_rand_draws(std::uint32_t seed, std::ptrdiff_t count)
{
    if (count < 0)
        refuse("count must not be negative");
    machine_memory_plan().add("not enough memory for the draws", sizeof(std::int32_t), {count});
    py::array_t<std::int32_t> out(count);
    std::int32_t* p = out.mutable_data();
    glibc_rand_state state = glibc_srand(seed);
    for (std::ptrdiff_t k = 0; k < count; ++k)
        p[k] = glibc_rand(state);
    return out;
}

} // namespace

PYBIND11_MODULE(_kernels, m)
{
    m.doc() = "The kernels of the sorvane plug-ins; call them through the sorvane package.";
    m.attr("__version__") = SORVANE_VERSION;
    m.attr("rand_max") = glibc_rand_max;

    // The texts that the package's own checks share with the plug-ins.
    m.attr("monte_carlo_real_message") = monte_carlo_real_message;
    m.attr("bound_real_message") = bound_real_message;
    m.attr("seed_max") = static_cast<unsigned long long>(seed_max);
    m.attr("seed_real_message") = seed_real_message;
    m.attr("seed_integer_message") = seed_integer_message;
    m.attr("seed_negative_message") = seed_negative_message;
    m.attr("seed_too_large_message") = seed_too_large_message;

    // What the kernels throw ends the call as a Python exception, with its
    // text: memory that could not be had as MemoryError, a refused call as
    // ValueError, the rest as RuntimeError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_MemoryError, "not enough memory");
        } catch (const allocation_error& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        } catch (const refusal& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const call_error& e) {
            PyErr_SetString(PyExc_RuntimeError, e.what());
        }
    });

    m.def("mutual_information", &mutual_information, py::arg("H"), py::arg("X"),
          py::arg("noise_power"), py::arg("ns"), py::arg("sim_num"), py::arg("seed"),
          py::arg("batches"),
          "The plug-in sorvane's estimate of `batches` consecutive calls of sim_num draws each, "
          "the noise from glibc's rand() sequence after srand(seed).");
    m.def("lower_bound", &lower_bound, py::arg("H"), py::arg("X"), py::arg("noise_power"),
          py::arg("ns"), "The plug-in sorvane_floor's bound.");
    m.def("glibc_rand", &glibc_rand_draws, py::arg("seed"), py::arg("count"),
          "The first count draws of glibc's rand() after srand(seed), from the module's own generator.");
    m.def("gmi", &gmi, py::arg("H"), py::arg("X"), py::arg("noise_power"), py::arg("ns"),
          py::arg("sim_num"), py::arg("seed"), py::arg("labels"),
          "The plug-in sorvane_gmi's estimate and per-bit values of sim_num draws, the noise from "
          "glibc's rand() sequence after srand(seed); labels None for the default ones.");
}
