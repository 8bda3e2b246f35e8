#include "standalone/SettingsRescue.h"

#include "core/PluginProcessor.h"
#include "presets/StateStringCheck.h"

namespace
{
// The state as the wrapper would load it: intact text that decodes to bytes
// the instrument takes. An empty blob is no state.
bool usableState(const juce::String& state, const Velk::Standalone::RescueTools& tools)
{
    juce::MemoryBlock bytes;
    return Velk::decodeStateString(state.toRawUTF8(), state.getNumBytesAsUTF8(), bytes) &&
           tools.accepts(bytes);
}

bool copyWhole(const juce::File& from, const juce::File& to)
{
    if (from.copyFileTo(to) && to.getSize() == from.getSize())
        return true;
    to.deleteFile();
    return false;
}
} // namespace

namespace Velk::Standalone
{
RescueTools defaultTools()
{
    RescueTools tools;
    tools.accepts = [](const juce::MemoryBlock& bytes)
    {
        // A trial instrument: the wrapper's own drops the reader's answer.
        VelkProcessor trial;
        return trial.restoreState(bytes.getData(), (int)bytes.getSize());
    };
    tools.copy = copyWhole;
    return tools;
}

Rescue rescueDamagedSettings(juce::PropertiesFile& settings, const RescueTools& tools)
{
    Rescue r;
    r.settings = settings.getFile();
    r.folder = r.settings.isDirectory();
    r.wholeFile = r.settings.existsAsFile() && !settings.isValidFile();
    r.unreadable = r.wholeFile && !juce::FileInputStream(r.settings).openedOk();
    // Read as the wrapper reads it: the framework's application properties
    // fall back on the settings common to all users, on Linux the same file.
    const auto state = settings.getValue(stateKey);
    r.damaged = r.wholeFile || (state.isNotEmpty() && !usableState(state, tools));
    if (!r.damaged)
        return r;

    if (r.settings.existsAsFile())
    {
        const auto copy = r.settings.getParentDirectory().getNonexistentChildFile(
            r.settings.getFileName() + ".damaged", "", true);
        if (tools.copy(r.settings, copy))
            r.kept = copy;
        r.leftAlone = r.kept == juce::File();
    }
    // An empty state, which the wrapper does not load, hides the fallback's.
    settings.setValue(stateKey, juce::String());
    return r;
}

juce::String rescueMessage(const Rescue& rescue)
{
    const auto name = rescue.settings.getFullPathName().quoted();
    if (rescue.folder)
        return "The settings file " + name +
               " is a folder: Velk cannot read or save its settings there, and starts with its default "
               "sound and audio settings each time.";
    if (!rescue.damaged)
        return {};
    juce::String text;
    if (rescue.unreadable)
        text = "The settings file " + name +
               " could not be read: Velk starts with its default sound and audio settings.";
    else if (rescue.wholeFile)
        text = "The settings file " + name +
               " is damaged and could not be read: Velk starts with its default sound and audio settings.";
    else
        text = "The saved sound in the settings file " + name +
               " is damaged and was not loaded: Velk starts with its default sound.";
    if (rescue.kept != juce::File())
        text << " The damaged file is kept as " << rescue.kept.getFullPathName().quoted() << ".";
    else if (rescue.leftAlone)
        text << " A copy of the file could not be kept, so Velk leaves the file as it is and saves none of "
                "this session's settings.";
    return text;
}

OpenedSettings openSettings(juce::PropertiesFile::Options options, const RescueTools& tools)
{
    OpenedSettings opened;
    // Velk never writes the common settings.
    auto commonOptions = options;
    commonOptions.commonToAllUsers = true;
    commonOptions.doNotSave = true;
    opened.common = std::make_unique<juce::PropertiesFile>(commonOptions);

    options.commonToAllUsers = false;
    opened.user = std::make_unique<juce::PropertiesFile>(options);
    opened.user->setFallbackPropertySet(opened.common.get());
    opened.rescue = rescueDamagedSettings(*opened.user, tools);
    if (opened.rescue.leftAlone || opened.rescue.folder)
    {
        // The same values, in settings that never reach the disk.
        options.doNotSave = true;
        auto unsaved = std::make_unique<juce::PropertiesFile>(opened.user->getFile(), options);
        unsaved->clear();
        unsaved->getAllProperties() = opened.user->getAllProperties();
        unsaved->setFallbackPropertySet(opened.common.get());
        opened.user->setNeedsToBeSaved(false);
        opened.user = std::move(unsaved);
    }
    return opened;
}
} // namespace Velk::Standalone
