/*
 * Builds the shared sine and cosine tables of each harmonic once, and strokes one period of a
 * harmonic sum across a rectangle. drawWave takes its samples from Velk::wavePeriod, one per pixel
 * of width, and maps each sample to height by dividing it by the fixed scale or by the wave's own
 * peak.
 */
#include "modern/Wave.h"

#include "editor/ScopeTrace.h"

#include <cmath>
#include <vector>

namespace Modern
{
Basis::Basis()
{
    for (int h = 0; h < numHarmonics; ++h)
        for (int n = 0; n < periodSamples; ++n)
        {
            // From the whole-number product, so that every harmonic's period is exact.
            const double x = (double)((h + 1) * n) * 6.283185307179586 * 0.00390625;
            sine[h][n] = (float)std::sin(x);
            cosine[h][n] = (float)std::cos(x);
        }
}

const Basis& basis()
{
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe under C++11 and later.
    static const Basis tables;
    return tables;
}

void drawWave(juce::Graphics& g, juce::Rectangle<float> area, const std::array<float, numHarmonics>& a,
              juce::Colour c, float thickness, bool glow, float scale)
{
    int n = (int)area.getWidth();
    if (n < 9)
        n = 8;

    // One point per pixel of the width.
    std::vector<float> w;
    const float peak = Velk::wavePeriod(a.data(), n, w);
    // For example, a peak of 1.2 still divides by 3, so a quiet wave does not fill the height.
    const float divisor = scale > 0.0f ? scale : juce::jmax(3.0f, peak);

    const float cy = area.getY() + area.getHeight() / 2.0f;
    const float half = area.getHeight() / 2.0f;
    juce::Path path;
    path.preallocateSpace(3 * (n + 1));
    path.startNewSubPath(area.getX(), cy - w.front() / divisor * half);
    for (int i = 1; i <= n; ++i)
        path.lineTo(area.getX() + (float)i * area.getWidth() / (float)n, cy - w[(size_t)i] / divisor * half);

    // The glow is a translucent stroke four times as wide, laid under the main line.
    if (glow)
    {
        g.setColour(c.withAlpha((juce::uint8)0x2E));
        g.strokePath(path, juce::PathStrokeType(4.0f * thickness, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(c);
    g.strokePath(
        path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace Modern
