// The C interface (host/c_api/sorvane.h): the call checks with Python's
// names, the host's matrices copied into the kernels' rows, the fast kernels
// with the generator of the call and, for several workers, a crew. Every
// failure inside is a C++ exception; `guarded` is the one place where it
// becomes a code and a message.
#include "host/c_api/sorvane.h"

#include "core/call_checks.h"
#include "core/complex_rows.h"
#include "core/console.h"
#include "core/glibc_rand.h"
#include "core/memory_plan.h"
#include "core/quadrature_limits.h"
#include "host/c_api/work_crew.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/measured/measured_call.h"
#include "kernels/mmse/mmse_fast.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/rates/rates_fast.h"
#include "noise/private_noise.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace {

const char* const inputs_memory = "not enough memory for H and X";
const char* const labels_memory = "not enough memory for the labels";
const char* const probs_memory = "not enough memory for the priors";

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

// Copies `text` into a buffer of `size` bytes, cut to fit and ended with NUL.
void copy_text(char* buffer, std::size_t size, const char* text)
{
    std::size_t n = std::strlen(text);
    n = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// Runs `call`; what it throws becomes the code and the status's message, and
// the lines the kernels wrote on this thread go to the status's lines.
template <class Call>
int guarded(sorvane_status* status, Call&& call) noexcept
{
    char message[sizeof status->message] = "";
    int code = SORVANE_OK;
    line_collector lines;
    try {
        call();
    } catch (const call_cancelled& e) {
        code = SORVANE_CANCELLED;
        copy_text(message, sizeof message, e.what());
    } catch (const allocation_error& e) {
        code = SORVANE_NO_MEMORY;
        copy_text(message, sizeof message, e.what());
    } catch (const std::bad_alloc&) {
        code = SORVANE_NO_MEMORY;
        copy_text(message, sizeof message, "not enough memory");
    } catch (const refusal& e) {
        code = SORVANE_REFUSED;
        copy_text(message, sizeof message, e.what());
    } catch (const std::exception& e) {
        code = SORVANE_FAILED;
        copy_text(message, sizeof message, e.what());
    } catch (...) {
        code = SORVANE_FAILED;
        copy_text(message, sizeof message, "the call failed");
    }
    if (status != nullptr) {
        copy_text(status->message, sizeof status->message, message);
        copy_text(status->lines, sizeof status->lines, lines.lines().c_str());
    }
    return code;
}

// The sizes of a call's link, checked as the plug-ins check theirs.
struct checked_link {
    int M, N, K, Ns;
    kernel_dims k;
    used_dimensions dim;
};

checked_link check_link(const sorvane_link* link)
{
    if (link == nullptr || link->H == nullptr || link->X == nullptr)
        refuse("H and X must be given");
    if (link->M < 0 || link->N < 0 || link->K < 0 || link->X_cols < 0)
        refuse("H and X must not have negative sizes");
    const auto M = static_cast<std::size_t>(link->M), N = static_cast<std::size_t>(link->N);
    check_channel_sizes(M, N, python_names);
    check_candidate_sizes(static_cast<std::size_t>(link->K), static_cast<std::size_t>(link->X_cols), N, python_names);
    checked_link c;
    c.M = static_cast<int>(link->M);
    c.N = static_cast<int>(link->N);
    c.K = static_cast<int>(link->K);
    c.Ns = checked_Ns(link->ns, c.N, python_names);
    const entry_dimensions d = checked_dimensions(c.M, c.N, c.K, c.Ns, python_names);
    c.k = {c.Ns, d.Nr, d.T, d.bits};
    c.dim = derive_used_dimensions(c.k);
    return c;
}

int checked_workers(int workers)
{
    if (workers < 1)
        refuse("workers must be at least 1");
    return workers;
}

// The plan of a call's copies of H and X, the kernels' rows.
memory_plan inputs_plan(const checked_link& c)
{
    memory_plan plan = machine_memory_plan();
    plan.add_complex_rows(inputs_memory, c.M, c.N);
    plan.add_complex_rows(inputs_memory, c.K, c.N);
    return plan;
}

// The first `cols` columns of the rows of a C-order complex matrix with
// `stride` columns, as rows of the kernels (which normalise H in place).
void fill_rows(complex_rows& m, const double* a, int rows, int cols, std::ptrdiff_t stride)
{
    guarded_creation([&] { m.create(rows, cols); }, inputs_memory);
    const complex_row_matrix p = m.get();
    for (int r = 0; r < rows; ++r)
        std::memcpy(static_cast<void*>(p[r]), a + 2 * (r * stride), static_cast<std::size_t>(cols) * sizeof(std::complex<double>));
}

// The link's H and X as rows of the kernels.
void copy_link(complex_rows& H, complex_rows& X, const sorvane_link* link, const checked_link& c)
{
    fill_rows(H, link->H, c.M, c.N, link->N);
    fill_rows(X, link->X, c.K, c.N, link->X_cols);
}

// A result's buffer, refused where the caller gave none.
template <class T>
T* given(T* p, const char* name)
{
    if (p == nullptr)
        refuse(std::string(name) + " must be given");
    return p;
}

// The L labels of a call into b, or i for candidate i where none are given;
// `first` (L ints) is the work space of the check that they are distinct.
void read_call_labels(const sorvane_labels* labels, int L, int* b, int* first)
{
    if (labels == nullptr || labels->values == nullptr) {
        for (int i = 0; i < L; ++i)
            b[i] = i;
        return;
    }
    if (labels->count < 0)
        refuse("the label count must not be negative");
    check_label_count(static_cast<std::size_t>(labels->count), L);
    check_label_shape(labels->is_vector != 0);
    read_labels(labels->values, L, b, python_names);
    check_distinct_labels(b, L, first, python_names);
}

// The call's labels and the first sighting of each, which their check
// needs; planned as 2L ints under labels_memory.
struct call_labels {
    std::unique_ptr<int[]> b;
    std::unique_ptr<int[]> first;
};

call_labels new_call_labels(const sorvane_labels* labels, int L)
{
    call_labels c;
    guarded_creation([&] {
        c.b.reset(new int[L]);
        c.first.reset(new int[L]);
    }, labels_memory);
    read_call_labels(labels, L, c.b.get(), c.first.get());
    return c;
}

// The workers that a call of sim_num draws can keep busy: at most one for
// each batch of 8 draws.
int useful_workers(int workers, int sim_num)
{
    const int batches = sim_num / 8 + (sim_num % 8 != 0);
    return workers < batches ? workers : (batches > 1 ? batches : 1);
}

// The noise of a call drawn from its generator, which is left where the
// draws end once the call has succeeded, and the call's crew: started
// (start_crew) once the call's memory plan has passed.
class call_noise {
public:
    call_noise(const sorvane_draws* draws, int sim_num)
        : call_noise(draws == nullptr ? nullptr : draws->generator, true, draws == nullptr ? 1 : draws->workers,
                     {draws == nullptr ? nullptr : draws->cancel, draws == nullptr ? nullptr : draws->context},
                     sim_num)
    {
    }
    // The noise of a call of `count` noise vectors, drawn from `generator`
    // where `draws` is true; without draws the generator may be NULL and is
    // neither read nor written.
    call_noise(sorvane_generator* generator, bool draws, int workers, cancel_check cancel, int count)
    {
        if (draws && generator == nullptr)
            refuse("the draws must have a generator");
        generator_ = draws ? generator : nullptr;
        state_ = {};
        if (draws) {
            std::memcpy(state_.r, generator_->r, sizeof state_.r);
            state_.k = generator_->k;
            if (state_.k < 0 || state_.k > 30)
                refuse("the generator's place must be from 0 to 30");
        }
        workers_ = useful_workers(checked_workers(workers), count);
        options_.fill = fill_gauss_noise_private;
        options_.cancel = cancel;
    }
    int workers() const { return workers_; }
    void start_crew()
    {
        if (workers_ <= 1)
            return;
        try {
            crew_.reset(new work_crew(workers_));
        } catch (const std::system_error&) {
            throw call_error("could not start the " + std::to_string(workers_ - 1) + " threads of workers = " +
                             std::to_string(workers_));
        }
        options_.pool = crew_.get();
    }
    const fast_options& options() const { return options_; }
    // kernel(options()) with the call's draws from its private state; the
    // caller's generator takes that state only when the kernel returns.
    template <class Kernel>
    void run(Kernel&& kernel)
    {
        {
            private_noise_scope scope(state_);
            kernel(options_);
        }
        if (generator_ == nullptr)
            return;
        std::memcpy(generator_->r, state_.r, sizeof state_.r);
        generator_->k = state_.k;
    }

private:
    sorvane_generator* generator_;
    glibc_rand_state state_;
    int workers_;
    std::unique_ptr<work_crew> crew_;
    fast_options options_;
};

// The noise of a sorvane_rates call, checked: exactly one of draws and
// quadrature, batches only with draws.
rate_noise checked_rate_noise(const sorvane_rate_options& o, int Mp)
{
    const bool draws = (o.noise & SORVANE_DRAWS) != 0;
    const bool batches = (o.noise & SORVANE_BATCHES) != 0;
    check_noise_choice(draws, (o.noise & SORVANE_QUADRATURE) != 0, batches);
    rate_noise n;
    if (draws) {
        n.draws = checked_draws(o.draws);
        if (batches)
            n.batches = checked_batches(o.batches, n.draws);
    } else {
        n.quadrature = checked_quadrature(o.quadrature, Mp);
    }
    return n;
}

rate_choice checked_rate_choice(int32_t rates)
{
    if ((rates & ~(SORVANE_MI | SORVANE_GMI | SORVANE_BOUND)) != 0)
        refuse("rates must be a combination of SORVANE_MI, SORVANE_GMI and SORVANE_BOUND");
    return {(rates & SORVANE_MI) != 0, (rates & SORVANE_GMI) != 0, (rates & SORVANE_BOUND) != 0};
}

// The noise vectors that a call goes through: none for the bound alone.
int noise_vector_count(const rate_noise& n, const rate_choice& c, int Mp)
{
    if (!c.mi && !c.gmi)
        return 0;
    return n.draws > 0 ? n.draws : static_cast<int>(quadrature_node_count(n.quadrature, Mp));
}

// The L priors of a call into p, or 1/L each where none are given.
void read_call_probs(const sorvane_rate_options& o, int L, double* p)
{
    if (o.probs == nullptr) {
        for (int i = 0; i < L; ++i)
            p[i] = 1.0 / L;
        return;
    }
    if (o.probs_count < 0)
        refuse("the count of probs must not be negative");
    check_prob_count(static_cast<std::size_t>(o.probs_count), L);
    read_probs(o.probs, L, p, python_names);
}


// The sizes of a sorvane_measured call, checked as the plug-in checks
// them, in its order.
struct checked_measured {
    int M, n;
    kernel_dims k;
    used_dimensions dim;
    noise_model model;
};

noise_model checked_noise_model(int32_t noise)
{
    switch (noise) {
    case SORVANE_NOISE_FULL: return noise_model::full;
    case SORVANE_NOISE_DIAGONAL: return noise_model::diagonal;
    case SORVANE_NOISE_SCALAR: return noise_model::scalar;
    case SORVANE_NOISE_GIVEN: return noise_model::given;
    default: refuse("noise must be one of SORVANE_NOISE_FULL, _DIAGONAL, _SCALAR and _GIVEN");
    }
}

checked_measured check_measured(const sorvane_samples* y, const sorvane_measured_options* o)
{
    if (y == nullptr || y->Y == nullptr || y->X == nullptr || y->sent == nullptr || o == nullptr)
        refuse("Y, sent, X and the options must be given");
    if (y->M < 0 || y->n < 0 || y->K < 0 || y->X_cols < 0 || y->sent_count < 0 || o->channel_rows < 0 ||
        o->channel_cols < 0 || o->noise_rows < 0 || o->noise_cols < 0)
        refuse("Y, sent, X, channel and noise must not have negative sizes");
    check_sample_sizes(static_cast<std::size_t>(y->M), static_cast<std::size_t>(y->n));
    input_names names = measured_python_names;
    std::size_t N = static_cast<std::size_t>(y->X_cols);
    if (o->channel != nullptr) {
        check_measured_channel_rows(static_cast<std::size_t>(o->channel_rows), static_cast<std::size_t>(y->M));
        N = static_cast<std::size_t>(o->channel_cols);
    } else {
        names.H = names.X;
    }
    check_channel_sizes(static_cast<std::size_t>(y->M), N, names);
    check_candidate_sizes(static_cast<std::size_t>(y->K), static_cast<std::size_t>(y->X_cols), N, names);
    checked_measured c;
    c.M = static_cast<int>(y->M);
    c.n = static_cast<int>(y->n);
    const int Ns = checked_Ns(y->ns, static_cast<int>(N), names);
    const entry_dimensions d = checked_dimensions(c.M, static_cast<int>(N), static_cast<int>(y->K), Ns, names);
    c.k = {Ns, d.Nr, d.T, d.bits};
    c.dim = derive_used_dimensions(c.k);
    check_receive_dimensions(c.dim.Mp, d.T);
    check_sent_count(static_cast<std::size_t>(y->sent_count), y->sent_is_vector != 0, c.n);
    c.model = checked_noise_model(o->noise);
    if (c.model == noise_model::given) {
        if (o->noise_matrix == nullptr)
            refuse("noise must be given with SORVANE_NOISE_GIVEN");
        check_noise_matrix_size(static_cast<std::size_t>(o->noise_rows), static_cast<std::size_t>(o->noise_cols),
                                static_cast<std::size_t>(y->M));
    }
    if (o->probs != nullptr)
        check_prob_count(static_cast<std::size_t>(o->probs_count < 0 ? 0 : o->probs_count), c.dim.L);
    if (!o->optimise_s)
        checked_s(o->s);
    return c;
}

const char* const samples_memory = "not enough memory for the samples";
const char* const outputs_memory = "not enough memory for the channel and noise";

bool is_finite(std::complex<double> e) { return std::isfinite(e.real()) && std::isfinite(e.imag()); }

// Entry (r, c) of a C-order complex matrix of `cols` columns.
std::complex<double> entry(const double* a, std::ptrdiff_t r, std::ptrdiff_t c, std::ptrdiff_t cols)
{
    const std::ptrdiff_t i = 2 * (r * cols + c);
    return {a[i], a[i + 1]};
}

// The leading rows x cols block of a C-order complex matrix of `stride`
// columns, row-major, refused by `message` where an entry is not finite.
void copy_block(const double* a, int rows, int cols, std::ptrdiff_t stride, std::complex<double>* out,
                const char* message)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::complex<double> e = entry(a, r, c, stride);
            if (!is_finite(e))
                refuse(message);
            out[static_cast<std::ptrdiff_t>(r) * cols + c] = e;
        }
}

// The arrays of a sorvane_measured call beside its priors and labels.
struct measured_arrays {
    std::unique_ptr<int[]> sent;
    std::unique_ptr<bool[]> finite;
    std::unique_ptr<std::complex<double>[]> y, H, Sigma;
    complex_rows X;
};

// sent read and checked against the priors, the samples' finiteness, the
// count used checked; returns that count.
int read_measured_samples(const sorvane_samples* y, const sorvane_measured_options* o, const checked_measured& c,
                          const double* probs, memory_plan& plan, measured_arrays& a)
{
    plan.add(samples_memory, sizeof(int), {c.n});
    plan.add(samples_memory, sizeof(bool), {c.n});
    guarded_creation([&] {
        a.sent.reset(new int[c.n]);
        a.finite.reset(new bool[c.n]);
    }, samples_memory);
    read_sent(y->sent, c.n, c.dim.L, a.sent.get(), python_names);
    check_sent_priors(a.sent.get(), c.n, probs, python_names);
    for (int k = 0; k < c.n; ++k) {
        a.finite[k] = true;
        for (int r = 0; r < c.dim.Mp; ++r)
            a.finite[k] = a.finite[k] && is_finite(entry(y->Y, k, r, c.M));
    }
    const int used = used_samples(a.finite.get(), c.n, o->exclude != 0, python_names);
    check_sample_count(used, o->channel != nullptr ? 0 : c.dim.Np + 1,
                       c.model == noise_model::given ? 0 : fewest_samples(c.model, c.dim.Mp, c.dim.Np));
    return used;
}

// The used samples, the candidates, the channel and noise given, into the
// problem, all planned first.
void copy_measured(const sorvane_samples* y, const sorvane_measured_options* o, const checked_measured& c,
                   memory_plan& plan, measured_arrays& a, measured_problem& p)
{
    const int Mp = c.dim.Mp, Np = c.dim.Np;
    plan.add(samples_memory, sizeof(std::complex<double>), {p.n, Mp});
    plan.add_complex_rows(inputs_memory, c.dim.L, Np);
    plan.add(inputs_memory, sizeof(std::complex<double>), {Mp, Np + Mp});
    plan_measured_rates(plan, p);
    guarded_creation([&] {
        a.y.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(p.n) * Mp]);
        a.X.create(c.dim.L, Np);
        a.H.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Np]);
        a.Sigma.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Mp]);
    }, samples_memory);
    int used = 0;
    for (int k = 0; k < c.n; ++k) {
        if (!a.finite[k])
            continue;
        for (int r = 0; r < Mp; ++r)
            a.y[static_cast<std::ptrdiff_t>(used) * Mp + r] = entry(y->Y, k, r, c.M);
        a.sent[used++] = a.sent[k];
    }
    for (int i = 0; i < c.dim.L; ++i)
        for (int q = 0; q < Np; ++q)
            a.X.get()[i][q] = entry(y->X, i, q, y->X_cols);
    p.y = a.y.get();
    p.sent = a.sent.get();
    p.X = a.X.get();
    if (o->channel != nullptr) {
        copy_block(o->channel, Mp, Np, o->channel_cols, a.H.get(), channel_finite_message);
        p.channel = a.H.get();
    }
    if (c.model == noise_model::given) {
        copy_block(o->noise_matrix, Mp, Mp, o->noise_cols, a.Sigma.get(), noise_finite_message);
        if (!is_hermitian(a.Sigma.get(), Mp))
            refuse(noise_hermitian_message);
        p.noise_matrix = a.Sigma.get();
    }
}

} // namespace

extern "C" {

const char* sorvane_version(void) { return SORVANE_VERSION; }

void sorvane_seed_generator(uint32_t seed, sorvane_generator* generator)
{
    if (generator == nullptr)
        return;
    const glibc_rand_state s = glibc_srand(seed);
    std::memcpy(generator->r, s.r, sizeof s.r);
    generator->k = s.k;
}

int sorvane_link_counts(const sorvane_link* link, sorvane_counts* counts, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        *given(counts, "counts") = {c.dim.Np, c.dim.Mp, c.k.T, c.k.bits, c.dim.L, c.dim.m};
    });
}

int sorvane_mutual_information(const sorvane_link* link, const sorvane_draws* draws, double* mi,
                               sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        const int sim_num = checked_sim_num(draws == nullptr ? 0.0 : draws->sim_num);
        call_noise noise(draws, sim_num);
        given(mi, "mi");
        memory_plan plan = inputs_plan(c);
        plan_mutual_info(plan, sim_num, c.k, sum_engine::automatic, noise.workers());
        noise.start_crew();
        complex_rows H, X;
        copy_link(H, X, link, c);
        noise.run([&](const fast_options& o) {
            *mi = mutual_info_fast(H.get(), X.get(), link->noise_power, sim_num, c.k, o);
        });
    });
}

int sorvane_mmse(const sorvane_link* link, const sorvane_draws* draws, double* mi, double* E,
                 sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        const int sim_num = checked_sim_num(draws == nullptr ? 0.0 : draws->sim_num);
        call_noise noise(draws, sim_num);
        given(mi, "mi");
        given(E, "E");
        memory_plan plan = inputs_plan(c);
        plan_mmse(plan, sim_num, c.k, sum_engine::automatic, noise.workers());
        noise.start_crew();
        complex_rows H, X;
        copy_link(H, X, link, c);
        // std::complex<double> is laid out as two doubles, real then imaginary.
        std::complex<double>* e = reinterpret_cast<std::complex<double>*>(E);
        noise.run([&](const fast_options& o) {
            *mi = mmse_fast(H.get(), X.get(), link->noise_power, sim_num, c.k, e, o);
        });
    });
}

int sorvane_lower_bound(const sorvane_link* link, int32_t workers, double* bound, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        checked_workers(workers);
        given(bound, "bound");
        memory_plan plan = inputs_plan(c);
        plan_lower_bound(plan, c.k);
        complex_rows H, X;
        copy_link(H, X, link, c);
        *bound = lower_bound_fast(H.get(), X.get(), link->noise_power, c.k);
    });
}

int sorvane_gmi(const sorvane_link* link, const sorvane_draws* draws, const sorvane_labels* labels, double* gmi,
                double* per_bit, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        const int sim_num = checked_sim_num(draws == nullptr ? 0.0 : draws->sim_num);
        call_noise noise(draws, sim_num);
        given(gmi, "gmi");
        if (c.dim.m > 0)
            given(per_bit, "per_bit");
        const int L = c.dim.L;
        memory_plan plan = inputs_plan(c);
        plan.add(labels_memory, sizeof(int), {2, L});
        plan_gmi(plan, sim_num, c.k, sum_engine::automatic, noise.workers());
        noise.start_crew();
        const call_labels l = new_call_labels(labels, L);
        complex_rows H, X;
        copy_link(H, X, link, c);
        noise.run([&](const fast_options& o) {
            *gmi = gmi_fast(H.get(), X.get(), link->noise_power, sim_num, c.k, l.b.get(), per_bit, o);
        });
    });
}

int sorvane_rates(const sorvane_link* link, const sorvane_rate_options* options, const sorvane_labels* labels,
                  sorvane_rates_result* result, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_link c = check_link(link);
        const sorvane_rate_options& o = *given(options, "options");
        rates_input in = {nullptr, nullptr, {}, {}};
        in.noise = checked_rate_noise(o, c.dim.Mp);
        in.rates = checked_rate_choice(o.rates);
        call_noise noise(o.generator, in.noise.draws > 0, o.workers, {o.cancel, o.context},
                         noise_vector_count(in.noise, in.rates, c.dim.Mp));
        given(result, "result");
        if (in.rates.gmi && c.dim.m > 0)
            given(result->per_bit, "per_bit");
        // The priors and labels are read before the kernel's arrays are
        // counted: its plan depends on the priors' support.
        const int L = c.dim.L;
        memory_plan plan = inputs_plan(c);
        plan.add(probs_memory, sizeof(double), {L});
        plan.add(labels_memory, sizeof(int), {2, L});
        std::unique_ptr<double[]> p;
        guarded_creation([&] { p.reset(new double[L]); }, probs_memory);
        read_call_probs(o, L, p.get());
        const call_labels l = new_call_labels(labels, L);
        in.probs = p.get();
        in.labels = l.b.get();
        plan_rates(plan, c.k, in, noise.workers());
        noise.start_crew();
        complex_rows H, X;
        copy_link(H, X, link, c);
        rates_result r;
        r.per_bit = result->per_bit;
        noise.run([&](const fast_options& o) { rates_fast(H.get(), X.get(), link->noise_power, c.k, in, r, o); });
        *result = {r.mi, r.gmi, r.ngmi, r.bound, r.entropy, r.mi_se, r.gmi_se, r.ngmi_se, result->per_bit};
    });
}

int sorvane_measured_counts(const sorvane_samples* samples, const sorvane_measured_options* options,
                            sorvane_counts* counts, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_measured c = check_measured(samples, options);
        *given(counts, "counts") = {c.dim.Np, c.dim.Mp, c.k.T, c.k.bits, c.dim.L, c.dim.m};
    });
}

int sorvane_measured(const sorvane_samples* samples, const sorvane_measured_options* options,
                     const sorvane_labels* labels, sorvane_measured_result* result, sorvane_status* status)
{
    return guarded(status, [&] {
        const checked_measured c = check_measured(samples, options);
        const sorvane_measured_options& o = *options;
        given(result, "result");
        if (c.dim.m > 0)
            given(result->per_bit, "per_bit");
        given(result->channel, "channel");
        given(result->noise, "noise");
        const int L = c.dim.L;
        memory_plan plan = machine_memory_plan();
        plan.add(probs_memory, sizeof(double), {L});
        plan.add(labels_memory, sizeof(int), {2, L});
        std::unique_ptr<double[]> p;
        guarded_creation([&] { p.reset(new double[L]); }, probs_memory);
        sorvane_rate_options priors = {};
        priors.probs = o.probs;
        priors.probs_count = o.probs_count;
        read_call_probs(priors, L, p.get());
        const call_labels l = new_call_labels(labels, L);
        measured_problem m = {};
        m.k = c.k;
        m.probs = p.get();
        m.labels = l.b.get();
        m.noise = c.model;
        m.s = o.optimise_s ? 1.0 : o.s;
        m.optimise_s = o.optimise_s != 0;
        m.rates = {true, true, false};
        measured_arrays a;
        m.n = read_measured_samples(samples, options, c, p.get(), plan, a);
        if (o.has_batches)
            m.batches = checked_sample_batches(o.batches, m.n);
        copy_measured(samples, options, c, plan, a, m);
        measured_outcome out;
        double per_bit[most_label_bits];
        out.rates.per_bit = per_bit;
        // std::complex<double> is laid out as two doubles, real then imaginary.
        out.channel = reinterpret_cast<std::complex<double>*>(result->channel);
        out.noise = reinterpret_cast<std::complex<double>*>(result->noise);
        measured_rates(m, out);
        const rates_result& r = out.rates;
        for (int b = 0; b < c.dim.m; ++b)
            result->per_bit[b] = per_bit[b];
        result->mi = r.mi;
        result->gmi = r.gmi;
        result->ngmi = r.ngmi;
        result->mi_se = r.mi_se;
        result->gmi_se = r.gmi_se;
        result->ngmi_se = r.ngmi_se;
        result->s = out.s;
        result->samples = m.n;
    });
}

int sorvane_glibc_rand(sorvane_generator* generator, int64_t count, int32_t* draws, sorvane_status* status)
{
    return guarded(status, [&] {
        if (generator == nullptr || generator->k < 0 || generator->k > 30)
            refuse("the generator's place must be from 0 to 30");
        if (count < 0)
            refuse("count must not be negative");
        if (count > 0)
            given(draws, "draws");
        glibc_rand_state s;
        std::memcpy(s.r, generator->r, sizeof s.r);
        s.k = generator->k;
        for (int64_t i = 0; i < count; ++i)
            draws[i] = glibc_rand(s);
        std::memcpy(generator->r, s.r, sizeof s.r);
        generator->k = s.k;
    });
}

} // extern "C"
