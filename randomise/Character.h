#pragma once

#include <vector>

namespace Velk::Randomise
{
// Sound characters. The numbers index the randomiser's per-character tables.
enum class Character : int
{
    Any = 0, // nothing chosen; classify never returns it
    Pad = 1,
    Keys = 2,
    Bell = 3,
    Bass = 4,
    Lead = 5,
    Morph = 6
};

constexpr int characterCount = 7;

// The character's name as menus and tools show it; Any for a value beyond the list.
const char* characterName(Character c);

// True when the harmonics move: a strong wave envelope that is slow to rise or
// to fall, or a strong LFO on the morph.
bool isModulated(const std::vector<float>& values);

// Bell, Bass, Pad, Lead or Keys, from the amplitude envelope, octave and vibrato.
Character basicCharacter(const std::vector<float>& values);

// The basic character, except that a modulated pad is a Morph.
Character classify(const std::vector<float>& values);
} // namespace Velk::Randomise
