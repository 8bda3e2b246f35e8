#pragma once

#include "randomise/Character.h"
#include "randomise/Dice.h"

#include <vector>

namespace Velk::Randomise
{
// How the harmonic step builds its two sets.
enum class Strategy : int
{
    Template = 0,    // both from the template, slightly mutated
    TiltedPair = 1,  // one spectrum; A tilted brighter, B darker (not for Bass)
    TwoFormants = 2, // two independent formant spectra
    TwoFamilies = 3, // two independently picked families
    MutatedCopy = 4  // B a spectrum, A a strongly mutated copy of it
};

// Builds sets A and B for the character, always with the same draws, and
// writes set A (roles 0 to 15) and/or set B (roles 16 to 31) into values.
void makeHarmonics(std::vector<float>& values, Character c, bool writeA, bool writeB,
                   const std::vector<float>& templ, Dice& dice);
} // namespace Velk::Randomise
