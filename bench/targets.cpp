/*
 * Looks up a workload's speed goal in a fixed list and prints measured ratios against their goals.
 * A ratio equal to its goal meets it, and one miss turns the verdict for the whole list.
 */
#include "bench/targets.h"

#include <cstdio>
#include <cstring>

double speed_goal(const std::string& workload, bool mc, double snr)
{
    const struct {
        const char* workload;
        bool mc;
        double snr, goal;
    } goals[] = {
        {"16-QAM 4x4", true, 20.0, 10.0}, {"16-QAM 4x4", true, 30.0, 50.0}, {"256-QAM 2x2", true, 30.0, 6.0},
        {"64-QAM 2x2", true, 30.0, 2.5},  {"16-QAM 4x4", false, 30.0, 12.0},
    };
    // The listed name is matched as a prefix, so "16-QAM 4x4" also takes "16-QAM 4x4 (L=65536,
    // M'=4)", while snr must equal the listed value exactly.
    for (const auto& g : goals)
        if (workload.compare(0, std::strlen(g.workload), g.workload) == 0 && g.mc == mc && g.snr == snr)
            return g.goal;
    return 0.0;
}

bool print_targets(const target_list& targets)
{
    bool met = true;
    if (targets.empty())
        return true;
    std::printf("speed targets (medians, the row-sum engine's time over the automatic choice's in the same run):\n");
    for (const target& t : targets) {
        // A NaN ratio compares false, so it counts as missed.
        const bool ok = t.measured >= t.goal;
        met = met && ok;
        std::printf("  %-72s %8.2fx  goal %5.2fx  %s\n", t.what.c_str(), t.measured, t.goal, ok ? "met" : "MISSED");
    }
    std::printf("%s\n\n", met ? "every speed target met" : "A SPEED TARGET MISSED");
    return met;
}
