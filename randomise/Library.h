#pragma once

#include "randomise/Character.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace Velk::Randomise
{
// The built-in bank as fitted patch values, grouped by character: the pool of
// templates, donors and parents.
struct Library
{
    std::vector<std::vector<float>> values; // 82 fitted values per factory patch
    std::vector<juce::String> names;        // same order and count as values
    // Indices into values per Character value. Any holds every index; each
    // index is in the list of its basic character, and in Morph as well when
    // its patch is modulated.
    std::array<std::vector<int>, 7> byCharacter;

    void add(const juce::String& name, const std::vector<float>& patchValues);
};

// The one library, built from the built-in bank on first use; read-only after.
const Library& library();
} // namespace Velk::Randomise
