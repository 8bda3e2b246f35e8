#pragma once

#include <juce_core/juce_core.h>

namespace Velk::Randomise
{
// A seed that a user gives (the tools' --seed, a seeded view) passes the
// splitmix64 step first: juce::Random's first draws from neighbouring seeds
// are nearly equal (close to 0 for every seed below about 10,000), so unmixed
// seeds 1, 2, 3... would all make much the same patch.
inline juce::uint64 mixSeed(juce::uint64 seed)
{
    juce::uint64 z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The generator for a user's seed.
inline juce::Random seededRandom(juce::int64 seed)
{
    return juce::Random((juce::int64)mixSeed((juce::uint64)seed));
}
} // namespace Velk::Randomise
