// The state files of the standalone program's Options menu ("Save current
// state...", "Load a saved state..."): where their choosers start and what a
// file that cannot be read or loaded is answered.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

// The Options menu's items, numbered as the framework's wrapper numbers them.
enum OptionsItem
{
    audioSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetStateItem
};
juce::PopupMenu optionsMenu();

// What a state chooser does with the file chosen: remembers it as the last
// state file, saves or loads it, and warns (titled "Velk") when that failed.
void finishStateChooser(VelkProcessor& processor, juce::PropertySet& settings, bool saving,
                        const juce::File& chosen);
} // namespace Velk::Standalone
