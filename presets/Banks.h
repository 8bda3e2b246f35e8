#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace Velk
{
// One program: a name, 82 plain values in table order and an output trim.
struct Patch
{
    juce::String name;
    std::vector<float> values;
    float trim = 1.0f;
};

// Trims are output gains, held to this range wherever they are set; a NaN or
// an infinity gives 1.
constexpr float minTrim = 0.01f, maxTrim = 100.0f;
inline float heldTrim(double trim)
{
    if (!std::isfinite(trim))
        return 1.0f;
    return trim < minTrim ? minTrim : (trim > maxTrim ? maxTrim : static_cast<float>(trim));
}

// A named list of programs.
struct Bank
{
    juce::String name;
    std::vector<Patch> patches;
};

// The built-in bank list (one bank, "Velk (built in)", 128 programs), built from
// the embedded factory table and trims on first use; never changes afterwards.
const std::vector<Bank>& factoryBanks();

// Parses a factory table and trims list as the built-in bank is parsed.
// Exposed so that the parsing rules can be tested on small tables.
Bank parseFactoryTable(const juce::String& table, const juce::String& trims);
} // namespace Velk
