#pragma once

// Small helpers shared by the randomiser's tests.

#include "core/Params.h"
#include "randomise/Randomise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace RandomiseFixtures
{
// A generator for test case n. Seeds 1, 2, 3... would make nearly equal first
// draws, so they are spread first.
inline juce::Random seeded(juce::int64 n)
{
    return juce::Random(n * (juce::int64)0x5DEECE66DLL + 0x2545F491LL);
}

// The table's defaults.
inline std::vector<float> defaults()
{
    std::vector<float> v((size_t)Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
        v[(size_t)row] = Velk::paramDef(row).defaultValue;
    return v;
}

// The nth factory patch of a character.
inline const std::vector<float>& factoryOf(Velk::Randomise::Character c, int nth = 0)
{
    const auto& lib = Velk::Randomise::library();
    return lib.values[(size_t)lib.byCharacter[(size_t)c][(size_t)nth]];
}

inline float at(const std::vector<float>& v, int role)
{
    return v[(size_t)Velk::ids()[role]];
}

inline void set(std::vector<float>& v, int role, float value)
{
    v[(size_t)Velk::ids()[role]] = value;
}

// Every row at a random value of its range, choice rows whole.
inline std::vector<float> scrambled(juce::Random& random)
{
    std::vector<float> v((size_t)Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& d = Velk::paramDef(row);
        const float x = d.minValue + (d.maxValue - d.minValue) * random.nextFloat();
        v[(size_t)row] = d.isChoice ? std::floor(x) : x;
    }
    return v;
}

// True when both generators will draw the same from here on.
inline bool sameState(juce::Random a, juce::Random b)
{
    return a.nextInt64() == b.nextInt64();
}

// Every value inside its row's range and whole on a choice row.
inline ::testing::AssertionResult inRange(const std::vector<float>& v)
{
    if (v.size() != (size_t)Velk::numParams)
        return ::testing::AssertionFailure() << v.size() << " values";
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& d = Velk::paramDef(row);
        const float x = v[(size_t)row];
        if (!(x >= d.minValue && x <= d.maxValue) || (d.isChoice && x != std::floor(x)))
            return ::testing::AssertionFailure() << d.name << " = " << x;
    }
    return ::testing::AssertionSuccess();
}
} // namespace RandomiseFixtures
