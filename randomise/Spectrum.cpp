/*
 * Draws random harmonic spectra and reshapes existing ones. fill writes the raw shape of one
 * family into a zeroed set, and makeSpectrum scales that shape so its peak equals the requested
 * level, then zeroes faint entries. tilt and mutate change a set already made: tilt applies a dB
 * slope across the harmonics and restores the old peak, while mutate nudges entries at random.
 * Every random choice goes through the caller's Dice.
 */
#include "randomise/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velk::Randomise
{
namespace
{
constexpr float silent = 0.15f; // entries below this are dropped

// The threshold is applied after scaling, so it is an absolute amplitude on the 0 to 10 scale and
// not a share of the peak: with level 0.5, an entry at a quarter of the peak (0.125) becomes 0.
void dropFaint(HarmonicSet& set)
{
    for (auto& h : set)
        if (h < silent)
            h = 0.0f;
}

// h must arrive all zeros. Each family writes only the harmonics it uses, so the rest stay silent,
// and the values are unscaled because makeSpectrum normalises them afterwards.
void fill(Family family, Dice& dice, HarmonicSet& h)
{
    switch (family)
    {
    case Family::PowerLaw:
    {
        // With k = 1 this gives 1, 0.5, 0.333 and so on, down to 0.0625 at harmonic 16.
        const float k = dice.uniform(0.7f, 1.4f);
        for (int n = 1; n <= 16; ++n)
            h[(size_t)n - 1] = std::pow((float)n, -k);
        return;
    }
    case Family::OddPowerLaw:
    {
        const float k = dice.uniform(0.8f, 1.6f);
        h[0] = 1.0f;
        // Only odd n from 3 to 15 are written, so every even harmonic and harmonic 16 stay 0.
        for (int n = 3; n <= 15; n += 2)
            h[(size_t)n - 1] = std::pow((float)n, -k);
        return;
    }
    case Family::NearSine:
        h[0] = 1.0f;
        for (int n = 2; n <= 6; ++n)
            if (dice.chance(0.5f))
                h[(size_t)n - 1] = dice.uniform(0.05f, 0.35f) / (float)n;
        return;
    case Family::Drawbar:
    {
        // Every level here is a whole number of eighths.
        h[0] = (float)(dice.below(7) + 2) * 0.125f;
        for (int n : {2, 3, 4, 6, 8, 10, 12, 16})
            if (dice.chance(0.55f))
                h[(size_t)n - 1] = (float)(dice.below(7) + 2) * 0.125f;
        return;
    }
    case Family::Formant:
    {
        // The bump is centred on harmonic c with width w. For c = 5 and w = 2, harmonic 5 gets 1 +
        // 0.07 = 1.07 and harmonic 9 gets exp(-2) + 0.039 ≈ 0.17.
        const float c = dice.uniform(2.0f, 11.0f);
        const float w = dice.uniform(1.2f, 3.5f);
        for (int n = 1; n <= 16; ++n)
        {
            const float x = ((float)n - c) / w;
            h[(size_t)n - 1] = std::exp(-0.5f * x * x) + 0.35f / (float)n;
        }
        return;
    }
    case Family::Sparse:
    {
        h[0] = dice.uniform(0.5f, 1.0f);
        const int extra = dice.below(4);
        // A j drawn twice overwrites the earlier value, so the set can hold fewer partials than
        // the number of draws.
        for (int i = 0; i < 3 + extra; ++i)
        {
            const float v = dice.uniform(0.3f, 1.0f);
            const int j = dice.below(14);
            h[(size_t)j + 2] = v; // harmonics 3 to 16
        }
        return;
    }
    case Family::OddRandom:
        for (int n = 1; n <= 15; n += 2)
        {
            const float v = dice.uniform(0.4f, 1.0f);
            h[(size_t)n - 1] = dice.chance(0.8f) ? v / std::sqrt((float)n) : 0.0f;
        }
        // The fundamental is forced to 1 after the loop. Its draws are still used up, but the
        // level they gave is thrown away.
        h[0] = 1.0f;
        return;
    case Family::Scattered:
    // Any value that no other case handles also lands here.
    default:
        h[0] = dice.uniform(0.4f, 1.0f);
        for (int n = 2; n <= 16; ++n)
            if (dice.chance(0.3f))
                h[(size_t)n - 1] = dice.uniform(0.1f, 1.0f) / std::sqrt((float)n);
        return;
    }
}
} // namespace

float peakOf(const HarmonicSet& set)
{
    // A set that is all zeros gives 0, and callers floor that at 0.001 before dividing by it.
    return *std::max_element(set.begin(), set.end());
}

Family pickFamily(Character c, Dice& dice)
{
    using F = Family;
    static const std::vector<F> lists[7] = {
        {F::PowerLaw, F::OddPowerLaw, F::NearSine, F::Drawbar, F::Formant, F::Sparse, F::OddRandom,
         F::Scattered},
        {F::PowerLaw, F::Formant, F::Formant, F::Drawbar, F::NearSine, F::OddRandom},
        {F::Drawbar, F::Drawbar, F::PowerLaw, F::OddPowerLaw, F::NearSine, F::Sparse},
        {F::Sparse, F::Sparse, F::Sparse, F::Scattered, F::Drawbar},
        {F::PowerLaw, F::OddPowerLaw, F::OddPowerLaw, F::NearSine, F::OddRandom},
        {F::PowerLaw, F::OddPowerLaw, F::OddRandom, F::Formant},
        {F::Formant, F::Formant, F::Scattered, F::Sparse, F::PowerLaw, F::Drawbar}};
    // A character outside 0 to 6 uses the first list, which holds each family once. In the other
    // lists a family listed twice is drawn twice as often: list 3 gives Sparse in 3 of 5 draws.
    const auto& list = lists[(unsigned)c < 7u ? (size_t)c : 0];
    return list[(size_t)dice.below((int)list.size())];
}

HarmonicSet makeSpectrum(Family family, Dice& dice, float level)
{
    HarmonicSet h{};
    const int f = (int)family;
    // Values outside 0 to 6 go to Scattered, which includes Scattered itself (7).
    fill(f >= 0 && f <= 6 ? family : Family::Scattered, dice, h);
    // The floor prevents a division by zero, so an all-zero set stays all zeros instead of
    // becoming NaN.
    const float p = std::max(peakOf(h), 0.001f);
    for (auto& x : h)
        x = x / p * level;
    dropFaint(h);
    return h;
}

HarmonicSet tilt(HarmonicSet set, float slope)
{
    // p0 is the peak before tilting, which the final rescale restores. With slope -3, harmonic 16
    // (k = 15) is cut by 45 dB, a factor of about 0.0056. Once the dB value is -100 or lower, the
    // factor is exactly 0: with slope -7, harmonic 16 gets -105 dB and goes silent.
    const float p0 = peakOf(set);
    for (int k = 0; k < 16; ++k)
    {
        const float db = (float)k * slope;
        set[(size_t)k] *= db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
    }
    const float p = std::max(peakOf(set), 0.001f);
    for (auto& x : set)
        x = std::min(x / p * p0, 10.0f);
    dropFaint(set);
    return set;
}

void mutate(HarmonicSet& set, float amount, Dice& dice)
{
    for (auto& x : set)
    {
        // !(x > 0) treats both 0 and NaN as silent. A silent entry moves only when it wins the
        // chance, while a sounding entry always moves. The step is bump times 3.45 times amount,
        // clamped into 0 to 10.
        if (!(x > 0.0f) && !dice.chance(amount * 0.3f))
            continue;
        x = std::clamp(x + dice.bump() * 1.15f * amount * 3.0f, 0.0f, 10.0f);
    }
}
} // namespace Velk::Randomise
