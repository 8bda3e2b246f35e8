#pragma once

#include "randomise/Library.h"
#include "randomise/Options.h"
#include "randomise/Result.h"

namespace Velk::Randomise
{
// A child of two different factory patches: the first with one to six of its
// seven groups taken from the second, named after both. Up to eight candidates.
Result crossbreed(const Options& options, juce::Random& random, const AttemptLog& log = {});

// The same over any library. With fewer than two patches there is nothing to
// cross: the result is the one patch (or the table's defaults), unauditioned.
Result crossbreed(const Library& lib, const Options& options, juce::Random& random,
                  const AttemptLog& log = {});
} // namespace Velk::Randomise
