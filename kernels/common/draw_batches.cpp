#include "kernels/common/draw_batches.h"

namespace {
const char* const split_noise_memory = "not enough memory for the split noise vector";
} // namespace

std::unique_ptr<double[]> new_split_noise(int D, int Mp)
{
    std::unique_ptr<double[]> parts;
    guarded_creation([&] { parts.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * Mp]); }, split_noise_memory);
    return parts;
}

void plan_split_noise(memory_plan& plan, int D, int Mp) { plan.add(split_noise_memory, sizeof(double), {2, D, Mp}); }
