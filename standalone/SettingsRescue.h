// The standalone program's settings file, checked before the framework's
// wrapper reads the instrument's state from it: the wrapper decodes the state
// unchecked, and a damaged one would stop the program at every start; one the
// instrument refuses would be dropped without a word and saved over at close.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace Velk::Standalone
{
// Where the framework's wrapper keeps the instrument's state in its settings.
constexpr const char* stateKey = "filterState";

struct Rescue
{
    bool damaged = false;   // the file or its state could not be used
    bool wholeFile = false; // the whole file, not just its state
    juce::File settings;    // the settings file
    juce::File kept;        // the copy of the damaged file, if one was made
    bool unreadable = false; // the file exists but could not be opened
    bool folder = false;     // the settings path is a folder: nothing can be saved
    // No copy could be made: the file must never be written, or what it
    // holds is lost.
    bool leftAlone = false;
};

// What the rescue does with files and states; tests replace them.
struct RescueTools
{
    // True when the instrument takes this decoded state.
    std::function<bool(const juce::MemoryBlock&)> accepts;
    // Copies a file byte for byte; false when the copy could not be made.
    std::function<bool(const juce::File& from, const juce::File& to)> copy;
};

// A trial instrument's restore, and the file system's copy.
RescueTools defaultTools();

// When the settings file could not be read, or the state in it is not intact
// or the instrument refuses it, keeps a copy of the file beside it
// (Velk.settings.damaged, then Velk.settings.damaged(2) and on) and empties
// the state in the settings, so that the program starts with the default
// state, keeps the rest and writes a fresh file. When no copy could be made,
// the rescue says the file must be left alone. An empty state is no damage:
// the wrapper leaves it.
Rescue rescueDamagedSettings(juce::PropertiesFile& settings, const RescueTools& tools = defaultTools());

// What the user is told about a rescue, once; empty when there is nothing to say.
juce::String rescueMessage(const Rescue& rescue);

// The program's settings: the user's file with the common one as its
// fallback, as the framework's application properties open them, rescued.
// Where the file must be left alone or cannot be written, the user's settings
// hold the same values but are never saved.
struct OpenedSettings
{
    std::unique_ptr<juce::PropertiesFile> common, user;
    Rescue rescue;
};
OpenedSettings openSettings(juce::PropertiesFile::Options options, const RescueTools& tools = defaultTools());
} // namespace Velk::Standalone
