// What the harmonic editor, the wave pads and the wave graphs share: sine and
// cosine tables of the 16 harmonics over one period, and a period drawn from
// 16 amplitudes.
#pragma once

#include "core/Units.h"
#include "modern/Palette.h"

#include <array>

namespace Modern
{
using Velk::numHarmonics;
constexpr int periodSamples = 256;

struct Basis
{
    Basis();
    // [h][n]: sin and cos of 2 pi (h + 1) n / 256.
    float sine[numHarmonics][periodSamples];
    float cosine[numHarmonics][periodSamples];
};

// The one set of tables, built on first use.
const Basis& basis();

// One period of the sum of the 16 harmonics across `area`, positive values
// above the centre line. scale > 0 fixes the value that touches the top edge;
// otherwise the wave's own peak does, but never less than 3.
void drawWave(juce::Graphics& g, juce::Rectangle<float> area,
              const std::array<float, numHarmonics>& amplitudes, juce::Colour colour, float thickness,
              bool glow, float scale);
} // namespace Modern
