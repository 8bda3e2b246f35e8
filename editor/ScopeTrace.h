// The classic scope's trace: one period of the fundamental of the wave that
// sixteen harmonic amplitudes make, fitted into a box.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Velk
{
constexpr int scopeHarmonics = 16;

// One period of the wave at n + 1 evenly spaced points (n = 0 gives the one
// point at the start), the sines summed in the order of the harmonics;
// amp[k - 1] weighs harmonic k. Returns the largest magnitude.
float wavePeriod(const float* amp, int n, std::vector<float>& samples);

// amp[k - 1] is the weight of harmonic k. The trace spans x = 2 .. width - 2 and
// its peak touches y = 4 and y = height - 4; silence gives a flat line at mid height.
juce::Path scopeTrace(const float (&amp)[scopeHarmonics], int width, int height);
} // namespace Velk
