/*
 * wavePeriod sums sixteen weighted sines, where 2π is one period. scopeTrace scales the samples by
 * their peak into a box with 2-pixel side and 4-pixel top and bottom margins.
 */
#include "editor/ScopeTrace.h"

#include <cmath>
#include <vector>

namespace Velk
{
float wavePeriod(const float* amp, int n, std::vector<float>& samples)
{
    n = juce::jmax(0, n);
    samples.assign((size_t)n + 1, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i <= n; ++i)
    {
        // With no width there is one point; keep t finite.
        const float t = n > 0 ? (float)i * 6.2831855f / (float)n : 0.0f;
        float sum = 0.0f;
        for (int k = 1; k <= scopeHarmonics; ++k)
            sum += std::sin((float)k * t) * amp[k - 1];
        samples[(size_t)i] = sum;
        peak = juce::jmax(peak, std::abs(sum));
    }
    return peak;
}

juce::Path scopeTrace(const float (&amp)[scopeHarmonics], int width, int height)
{
    const int n = juce::jmax(0, width - 4);
    const float h = (float)juce::jmax(0, height - 8);
    std::vector<float> s;
    const float peak = wavePeriod(amp, n, s);
    const float mid = h * 0.5f + 4.0f;
    juce::Path path;
    for (int i = 0; i <= n; ++i)
    {
        // y grows downward, so positive samples rise. For example, at height 108, h is 100 and mid
        // is 54; +peak gives y 4 and −peak gives y 104.
        const float y = peak > 0.0f ? mid - (s[(size_t)i] / peak) * h * 0.5f : mid;
        const float x = (float)(i + 2);
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}
} // namespace Velk
