/*
 * Takes the samples one at a time in increasing index, turns each residual into the log sums of
 * its row, and feeds one accumulator from which the rates are finished.
 */
#include "kernels/measured/measured.h"

#include "core/dimensions.h"
#include "kernels/common/steps.h"
#include "kernels/rates/rate_sums.h"
#include "kernels/rates/rates_plain.h"

void measured_plain(const complex_row_matrix S, int L, int Mp, int m, int T, const measured_input& in,
                    rates_result& out)
{
    const rate_choice& c = in.rates;
    // Without the GMI mb is 0, so the loop over bits below does not run and g stays unwritten.
    const int mb = c.gmi ? m : 0;
    const prior_entropies h = entropies_of(in.probs, in.labels, L, m, c.gmi);
    rate_accumulator sums({in.n, 0, in.batches}, m, T, c, h);
    const std::unique_ptr<std::complex<double>[]> n = new_noise_vector(Mp);
    for (int k = 0; k < in.n; ++k) {
        const int i = in.sent[k];
        sample_residual(in.y + static_cast<std::ptrdiff_t>(k) * Mp, S[i], Mp, n.get());
        double l;
        double lk[most_label_bits];
        double g[most_label_bits];
        row_logs(S, i, n.get(), L, Mp, mb, in.probs, in.labels, l, lk);
        for (int b = 0; b < mb; ++b)
            g[b] = l - lk[b];
        // Floating-point addition depends on order, so measured_fast, which sorts its samples by
        // row, must still add them in increasing k to give these bits.
        sums.add(1.0, noise_energy(n.get(), Mp), l, g);
    }
    sums.finish(out);
    // No bound is computed for measured samples; NaN marks it absent, as in measured_fast.
    out.bound = std::nan("");
}
