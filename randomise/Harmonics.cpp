/*
 * Builds the two 16-value harmonic sets of a patch. A per-character weighted list picks the
 * strategy. The strategy makes sets A and B from the template, a family spectrum, formant spectra
 * or mutation. Both sets then get a weak fundamental lifted, and only the requested sets are
 * written, clamped and rounded. The draws are the same whichever sets are written.
 */
#include "randomise/Harmonics.h"

#include "core/Params.h"
#include "randomise/Spectrum.h"
#include "randomise/Values.h"

#include <algorithm>
#include <cmath>

namespace Velk::Randomise
{
namespace
{
Strategy pickStrategy(Character c, Dice& dice)
{
    using S = Strategy;
    // Rows follow Character order, and a repeated entry doubles its weight. Keys draws TiltedPair
    // 2 times in 5, and Bell 2 in 4.
    static const std::vector<S> lists[7] = {
        {S::Template, S::TiltedPair, S::TwoFormants, S::TwoFamilies, S::MutatedCopy},
        {S::Template, S::TwoFormants, S::MutatedCopy, S::TwoFamilies},
        {S::Template, S::TiltedPair, S::TiltedPair, S::MutatedCopy, S::TwoFamilies},
        {S::TiltedPair, S::TiltedPair, S::TwoFamilies, S::Template},
        {S::Template, S::TiltedPair, S::MutatedCopy},
        {S::Template, S::TiltedPair, S::TwoFormants, S::MutatedCopy},
        {S::TwoFormants, S::TwoFormants, S::TwoFamilies, S::TwoFamilies, S::Template}};
    // Any and values outside the table use row 0.
    const auto& list = lists[(unsigned)c < 7u ? (size_t)c : 0];
    return list[(size_t)dice.below((int)list.size())];
}

// Reads sixteen consecutive roles starting at firstRole.
HarmonicSet setOf(const std::vector<float>& values, int firstRole)
{
    HarmonicSet set{};
    for (int n = 0; n < 16; ++n)
        set[(size_t)n] = roleValue(values, firstRole + n);
    return set;
}

HarmonicSet familySpectrum(Character c, Dice& dice)
{
    const auto family = pickFamily(c, dice);
    const float level = dice.uniform(7.0f, 10.0f);
    return makeSpectrum(family, dice, level);
}

void liftFundamental(HarmonicSet& set, Dice& dice)
{
    // A set whose peak is below 4 gets a fundamental of 6 to 9, so neither set is left only faint.
    if (peakOf(set) < 4.0f)
        set[0] = dice.uniform(6.0f, 9.0f);
}

void write(std::vector<float>& values, int firstRole, const HarmonicSet& set)
{
    for (int n = 0; n < 16; ++n)
    {
        // Clamped to 0..10 and rounded to hundredths: 3.14159 becomes 3.14 and 10.4 becomes 10.
        const float v = std::clamp(set[(size_t)n], 0.0f, 10.0f);
        setRole(values, firstRole + n, std::round(v * 100.0f) / 100.0f);
    }
}
} // namespace

void makeHarmonics(std::vector<float>& values, Character c, bool writeA, bool writeB,
                   const std::vector<float>& templ, Dice& dice)
{
    HarmonicSet a{}, b{};
    switch (pickStrategy(c, dice))
    {
    case Strategy::Template:
        a = setOf(templ, Role::harmonicA);
        mutate(a, 0.1f, dice);
        b = setOf(templ, Role::harmonicB);
        mutate(b, 0.1f, dice);
        break;
    case Strategy::TiltedPair:
        // B is built first and A is derived from it, so the draw order is B then A.
        b = familySpectrum(c, dice);
        a = tilt(b, dice.uniform(1.0f, 3.0f));
        if (dice.chance(0.4f))
            mutate(a, 0.3f, dice);
        // Bass leaves B untilted, which also saves one draw.
        if (c != Character::Bass)
            b = tilt(b, -dice.uniform(0.0f, 1.5f));
        break;
    case Strategy::TwoFormants:
        // Two independent formant spectra, each with its own level draw.
        b = makeSpectrum(Family::Formant, dice, dice.uniform(7.0f, 10.0f));
        a = makeSpectrum(Family::Formant, dice, dice.uniform(7.0f, 10.0f));
        break;
    case Strategy::TwoFamilies:
        a = familySpectrum(c, dice);
        b = familySpectrum(c, dice);
        break;
    case Strategy::MutatedCopy:
        b = familySpectrum(c, dice);
        // A copy mutated at 0.35, much more than the 0.1 of Template.
        a = b;
        mutate(a, 0.35f, dice);
        break;
    }
    // Both sets are lifted even when only one is written, so the generator ends in the same state
    // either way.
    liftFundamental(a, dice);
    liftFundamental(b, dice);
    if (writeA)
        write(values, Role::harmonicA, a);
    if (writeB)
        write(values, Role::harmonicB, b);
}
} // namespace Velk::Randomise
