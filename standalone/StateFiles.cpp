/*
 * Handles the standalone program's Save and Load state files. stateChooserStart picks where a
 * chooser opens from the last path stored in the settings. finishStateChooser stores the chosen
 * path first, then saves the processor's state through a temporary file or loads one, and shows a
 * warning for any failure. A load goes through size, read, emptiness and restore checks in that
 * order, and stops at the first one that fails.
 */
#include "standalone/StateFiles.h"

#include "core/PluginProcessor.h"
#include "editor/Alerts.h"
#include "editor/FileActions.h"
#include "presets/SafeWrite.h"
#include "presets/Untrusted.h"

namespace
{
// A state holds one bank and a few settings, well under a megabyte.
constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

// Every load failure starts with the file's name, so the warning says which file failed.
juce::Result notLoaded(const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail("Could not load the state file \"" + file.getFileName() + "\": " + reason);
}
} // namespace

namespace Velk::Standalone
{
juce::File stateChooserStart(const juce::PropertySet& settings, bool saving)
{
    const auto last = settings.getValue(lastStateFileKey);
    // An empty or relative path is rejected here, so it is never resolved against the working
    // directory.
    if (juce::File::isAbsolutePath(last))
    {
        const juce::File file(last);
        // A file that was deleted is still returned while its folder exists, so the chooser opens
        // in that folder.
        if (!file.isDirectory() && file.getParentDirectory().isDirectory())
            return file;
    }
    const auto folder = Velk::FileActions::startFolder();
    return saving ? folder.getChildFile("Velk.state") : folder;
}

juce::Result loadStateFile(VelkProcessor& processor, const juce::File& file)
{
    if (file.isDirectory())
        return notLoaded(file, "It is a folder.");
    if (!file.existsAsFile())
        return notLoaded(file, "The file does not exist.");
    // The size is checked before anything is read. readWholeFile receives the same limit, so the
    // read itself is bounded too.
    if (file.getSize() > maxStateFileBytes)
        return notLoaded(file, "It is larger than 64 MB, far more than a saved state holds.");
    juce::MemoryBlock data;
    if (!Velk::readWholeFile(file, maxStateFileBytes, data))
        return notLoaded(file, "The file cannot be opened or read in full.");
    // An empty file is rejected here and never reaches restoreState.
    if (data.isEmpty())
        return notLoaded(file, "The file is empty.");
    if (!processor.restoreState(data.getData(), (int)data.getSize()))
        return notLoaded(file, "It is not a state saved by Velk, or it is damaged or cut short.");
    return juce::Result::ok();
}

juce::Result saveStateFile(VelkProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation(data);
    return Velk::writeThroughTemporary(file, 0, data);
}

juce::PopupMenu optionsMenu()
{
    juce::PopupMenu m;
    m.addItem(audioSettingsItem, "Audio/MIDI Settings...");
    m.addSeparator();
    m.addItem(saveStateItem, "Save current state...");
    m.addItem(loadStateItem, "Load a saved state...");
    m.addSeparator();
    m.addItem(resetStateItem, "Reset to default state");
    return m;
}

void finishStateChooser(VelkProcessor& processor, juce::PropertySet& settings, bool saving,
                        const juce::File& chosen)
{
    // The path is stored before the outcome is known, so a file that fails is still offered next
    // time.
    settings.setValue(lastStateFileKey, chosen.getFullPathName());
    const auto result = saving ? saveStateFile(processor, chosen) : loadStateFile(processor, chosen);
    if (result.failed())
        Velk::Alerts::reporter().warn(result.getErrorMessage());
}
} // namespace Velk::Standalone
