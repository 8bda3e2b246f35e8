#pragma once

#include "randomise/Character.h"
#include "randomise/Dice.h"
#include "randomise/Library.h"
#include "randomise/Options.h"
#include "randomise/Result.h"

#include <vector>

namespace Velk::Randomise
{
// Bits of the parts mask: which parts of a patch generate replaces.
namespace Part
{
enum : int
{
    harmonicsA = 1,
    harmonicsB = 2,
    waveEnv = 4,
    filter = 8,
    amp = 16, // with Volume and Octave
    modulation = 32,
    effects = 64,
    added = 128,
    all = 255
};
} // namespace Part

// The roles of group g: 0 harmonics A, 1 harmonics B, then the parts of mask
// bits 2 to 6 (wave envelope, filter, amp, LFO and vibrato, effects).
constexpr int groupCount = 7;
const std::vector<int>& groupRoles(int group);

// Copies the roles from one patch into another, row by row, without fitting.
void copyRoles(std::vector<float>& to, const std::vector<float>& from, const std::vector<int>& roles);

// A new patch, or new parts of the base patch (mask of Part bits), for the
// character, each part from a factory patch shaped to fit; levelled, tested
// and named. Up to eight candidates; the last is returned if none passes.
Result generate(const std::vector<float>& base, Character c, int mask, const Options& options,
                juce::Random& random, const AttemptLog& log = {});
} // namespace Velk::Randomise
