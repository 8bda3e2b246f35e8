// The unit rules and constants that the voices, the effects, the settings, the
// value texts and the pictures share: each is written here once, so that what
// sounds and what is shown cannot drift apart.
#pragma once

#include <algorithm>
#include <cmath>

namespace Velk
{
// Harmonics in each of the two sets.
constexpr int numHarmonics = 16;
// Samples between two control steps of a voice (both renderers must agree).
constexpr int controlPeriod = 16;

// The pitch scale of notes, cutoffs and rates: 440 Hz at 5, an octave a unit.
inline float pitchHz(float v)
{
    return 440.0f * std::exp2(v - 5.0f);
}

// The same scale in double, for phase steps.
inline double pitchHz(double v)
{
    return 440.0 * std::exp2(v - 5.0);
}

// The value at which the pitch scale gives hz (hz > 0).
inline float pitchOfHz(float hz)
{
    return 5.0f + std::log2(hz / 440.0f);
}

// The main filter's Q of a Filter Resonance value.
inline float mainFilterQ(float resonance)
{
    return resonance * resonance * 0.4f + 0.5f;
}

// A line filter's Q of its type (1 Low .. 4 Peak) and resonance value.
inline float lineFilterQ(int type, float resonance)
{
    return type == 4 ? 0.2f * resonance + 0.7f : 0.15f * resonance * resonance + 0.5f;
}

// An envelope's attack in seconds of its plain time value; below 0 counts as 0.
inline float envelopeTime(float value)
{
    const float p = std::max(value, 0.0f);
    return p * p * p / 200.0f + 0.002f;
}

// The time constants in seconds of the exponential decay and release.
inline float decayTime(float value)
{
    return 0.4f * envelopeTime(value) + 0.03f;
}

inline float releaseTime(float value)
{
    return 0.4f * envelopeTime(value) + 0.01f;
}
} // namespace Velk
