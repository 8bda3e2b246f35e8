#pragma once

#include "randomise/Character.h"
#include "randomise/Dice.h"

#include <juce_core/juce_core.h>

namespace Velk::Randomise
{
// The longest word of a patch name (the earlier of equals), at most 13
// characters; underscores count as blanks.
juce::String keyWord(const juce::String& name);

// "Adjective Noun", the noun from the character's list. Two draws, adjective first.
juce::String makeName(Character c, Dice& dice);
} // namespace Velk::Randomise
