// The randomiser runs on the editor's message thread: what one call of each
// kind costs, with fixed seeds, as the median and the worst call in ms.

#include "Registry.h"
#include "randomise/Randomise.h"

#include <algorithm>
#include <cstdio>

namespace
{
using namespace Velk::Randomise;

// Budgets in milliseconds, only printed beside the figures; nothing stops or fails when one is
// exceeded.
constexpr double auditionBudget = 20.0, worstBudget = 1000.0, medianBudget = 50.0;

// Prints each kind's figures and keeps every timing in all for the summary across kinds.
struct Tally
{
    std::vector<double> all;

    // Takes ms by value and sorts that copy.
    void report(const char* what, std::vector<double> ms)
    {
        std::sort(ms.begin(), ms.end());
        // ms.size() / 2 is the upper median for an even count (index 2 of 4), and ms must hold at
        // least one timing.
        std::printf("randomise  %-34s %3zu calls  median %7.1f ms  worst %7.1f ms\n", what, ms.size(),
                    ms[ms.size() / 2], ms.back());
        all.insert(all.end(), ms.begin(), ms.end());
    }
};

void randomiserCalls()
{
    Tally tally;
    const auto& lib = library(); // built once per process, not part of any call
    // The first audition of a process also faults in the processor's memory; the
    // editor pays that once, not per call.
    const double firstMs =
        Bench::millisecondsOf(1, [&] { (void)audition(lib.values[0], Character::Bass, 1.0f); })[0];
    // Reported apart, so this one-off cost stays out of the per-character audition figures.
    std::printf("randomise  first audition of the process       %7.1f ms\n", firstMs);

    std::vector<double> auditions;
    for (int c = 0; c < characterCount; ++c)
    {
        // Character 0 draws from the entries listed under index 2; every other character from its
        // own list. n cycles through the list, one entry per call.
        const auto& list = lib.byCharacter[(size_t)(c == 0 ? 2 : c)];
        int n = 0;
        const auto ms = Bench::millisecondsOf(
            5,
            [&] { (void)audition(lib.values[(size_t)list[(size_t)n++ % list.size()]], (Character)c, 1.0f); });
        char what[64];
        std::snprintf(what, sizeof what, "audition %s", characterName((Character)c));
        // A throwaway Tally: auditions stay out of the generate, vary and crossbreed summary and
        // are gathered in auditions instead.
        Tally{}.report(what, ms);
        auditions.insert(auditions.end(), ms.begin(), ms.end());
    }

    int attempts = 0, accepted = 0;
    // Adds up candidates tried and calls accepted across every generate, vary and crossbreed call.
    auto count = [&](const Result& r)
    {
        attempts += r.attempts;
        accepted += r.accepted ? 1 : 0;
    };
    const auto start = lib.values[0];
    for (int c = 0; c < characterCount; ++c)
    {
        juce::int64 seed = 100 + c;
        const auto ms = Bench::millisecondsOf(4,
                                              [&]
                                              {
                                                  // seed rises per call before scaling by 7919, so
                                                  // each call gets its own fixed seed: 100 * 7919 =
                                                  // 791900, then 799819, the same on every run of the
                                                  // bench.
                                                  juce::Random random(seed++ * 7919);
                                                  count(generate(start, (Character)c, Part::all, {}, random));
                                              });
        char what[64];
        std::snprintf(what, sizeof what, "generate %s", characterName((Character)c));
        tally.report(what, ms);
    }
    for (float amount : {0.15f, 0.35f, 0.65f})
    {
        juce::int64 seed = 200;
        int n = 0;
        const auto ms = Bench::millisecondsOf(6,
                                              [&]
                                              {
                                                  juce::Random random(seed++ * 7919);
                                                  // Indices 0, 37, 74, 111, 20, 57 for the six calls;
                                                  // the library needs at least 128 values.
                                                  const auto& base = lib.values[(size_t)(n++ * 37 % 128)];
                                                  count(vary(base, amount, {}, random));
                                              });
        char what[64];
        std::snprintf(what, sizeof what, "vary %.2f", amount);
        tally.report(what, ms);
    }
    {
        juce::int64 seed = 300;
        const auto ms = Bench::millisecondsOf(10,
                                              [&]
                                              {
                                                  juce::Random random(seed++ * 7919);
                                                  count(crossbreed({}, random));
                                              });
        tally.report("crossbreed", ms);
    }

    auto& all = tally.all;
    // The merged timings come from several sorted lists, so they are sorted again before taking
    // median and worst.
    std::sort(all.begin(), all.end());
    std::sort(auditions.begin(), auditions.end());
    std::printf(
        "randomise  %zu generate, vary and crossbreed calls: median %.1f ms (budget %.0f), worst %.1f ms "
        "(budget %.0f); %d candidates, %d accepted\n",
        all.size(), all[all.size() / 2], medianBudget, all.back(), worstBudget, attempts, accepted);
    std::printf("randomise  %zu auditions: median %.1f ms, worst %.1f ms (budget %.0f)\n", auditions.size(),
                auditions[auditions.size() / 2], auditions.back(), auditionBudget);
}

const Bench::Register randomise("randomise", randomiserCalls);
} // namespace
