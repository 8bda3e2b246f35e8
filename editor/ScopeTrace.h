// The classic scope's trace: one period of the fundamental of the wave that
// sixteen harmonic amplitudes make, fitted into a box.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Velk
{
constexpr int scopeHarmonics = 16;

// amp[k - 1] is the weight of harmonic k. The trace spans x = 2 .. width - 2 and
// its peak touches y = 4 and y = height - 4; silence gives a flat line at mid height.
juce::Path scopeTrace(const float (&amp)[scopeHarmonics], int width, int height);
} // namespace Velk
