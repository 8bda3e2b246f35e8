// The standalone program's settings file, checked before the framework's
// wrapper reads the instrument's state from it: the wrapper decodes the state
// unchecked, and a damaged one would stop the program at every start.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Velk::Standalone
{
// Where the framework's wrapper keeps the instrument's state in its settings.
constexpr const char* stateKey = "filterState";

struct Rescue
{
    bool damaged = false;   // the file or its state could not be read
    bool wholeFile = false; // the whole file, not just its state
    juce::File settings;    // the settings file
    juce::File kept;        // the copy of the damaged file, if one was made
};

// When the settings file could not be read, or the state in it is not intact,
// keeps a copy of the file beside it (Velk.settings.damaged, then
// Velk.settings.damaged(2) and on) and empties the state in the settings, so
// that the program starts with the default state, keeps the rest and writes a
// fresh file. An empty state is no damage: the wrapper leaves it.
Rescue rescueDamagedSettings(juce::PropertiesFile& settings);

// What the user is told about a rescue, once.
juce::String rescueMessage(const Rescue& rescue);
} // namespace Velk::Standalone
