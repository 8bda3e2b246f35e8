// The state files of the standalone program's Options menu ("Save current
// state...", "Load a saved state..."): where their choosers start and what a
// file that cannot be read or loaded is answered.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

class VelkProcessor;

namespace Velk::Standalone
{
// Where the framework's wrapper keeps the last state file chosen.
constexpr const char* lastStateFileKey = "lastStateFile";

// The file a state chooser starts on: the last state file chosen, where it
// names a file in a folder that exists; else, in the folder where Velk's own
// choosers start, "Velk.state" for the saver and the folder itself for the
// loader.
juce::File stateChooserStart(const juce::PropertySet& settings, bool saving);

// Loads the state in `file`; a failure names the file and the reason, and
// changes nothing.
juce::Result loadStateFile(VelkProcessor& processor, const juce::File& file);

// Writes the current state to `file`; a failure names the file and the reason.
juce::Result saveStateFile(VelkProcessor& processor, const juce::File& file);
} // namespace Velk::Standalone
