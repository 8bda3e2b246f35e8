#pragma once

#include "randomise/Options.h"
#include "randomise/Result.h"

#include <vector>

namespace Velk::Randomise
{
// Nudges many values of the base patch by up to amount (0 to 1) of a fifth of
// their ranges, keeping Octave, LFO Wave, Volume and the line filter types
// (and with originalOnly all added parameters). Up to six candidates, each
// milder than the last. The name is left empty: the patch keeps its own.
Result vary(const std::vector<float>& base, float amount, const Options& options, juce::Random& random,
            const AttemptLog& log = {});
} // namespace Velk::Randomise
