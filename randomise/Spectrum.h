#pragma once

#include "randomise/Character.h"
#include "randomise/Dice.h"

#include <array>

namespace Velk::Randomise
{
// 16 plain amplitudes (0 to 10); entry n - 1 is harmonic n.
using HarmonicSet = std::array<float, 16>;

// The spectral families a set is drawn from.
enum class Family : int
{
    PowerLaw = 0,    // every harmonic, falling as a power of n
    OddPowerLaw = 1, // the fundamental and odd harmonics, falling as a power of n
    NearSine = 2,    // the fundamental with a few weak low harmonics
    Drawbar = 3,     // harmonics 1, 2, 3, 4, 6, 8, 10, 12, 16 in eighths
    Formant = 4,     // a hump around a random harmonic over a weak 1/n floor
    Sparse = 5,      // the fundamental and three to six partials above the second
    OddRandom = 6,   // odd harmonics at random levels falling as 1/sqrt n
    Scattered = 7    // the fundamental and random harmonics falling as 1/sqrt n
};

// A family suited to the character, by weighted lists. One draw.
Family pickFamily(Character c, Dice& dice);

// A set of the family whose largest entry is level; entries below 0.15 are 0.
HarmonicSet makeSpectrum(Family family, Dice& dice, float level);

// Multiplies harmonic k + 1 by slope * k dB, then scales back to the old peak.
// No draws.
HarmonicSet tilt(HarmonicSet set, float slope);

// Perturbs every sounding harmonic, and brings a silent one to life with
// chance amount * 0.3.
void mutate(HarmonicSet& set, float amount, Dice& dice);

// The largest entry.
float peakOf(const HarmonicSet& set);
} // namespace Velk::Randomise
