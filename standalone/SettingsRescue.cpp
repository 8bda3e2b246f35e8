#include "standalone/SettingsRescue.h"

#include "presets/StateStringCheck.h"

namespace Velk::Standalone
{
Rescue rescueDamagedSettings(juce::PropertiesFile& settings)
{
    Rescue r;
    r.settings = settings.getFile();
    r.wholeFile = r.settings.existsAsFile() && !settings.isValidFile();
    // Read as the wrapper reads it: the framework's application properties
    // fall back on the settings common to all users, on Linux the same file.
    const auto state = settings.getValue(stateKey);
    r.damaged = r.wholeFile || (state.isNotEmpty() && !Velk::isIntactStateString(state));
    if (!r.damaged)
        return r;

    const auto copy =
        r.settings.getParentDirectory().getNonexistentChildFile(r.settings.getFileName() + ".damaged", "", true);
    if (r.settings.existsAsFile() && r.settings.copyFileTo(copy))
        r.kept = copy;
    // An empty state, which the wrapper does not load, hides the fallback's.
    settings.setValue(stateKey, juce::String());
    return r;
}

juce::String rescueMessage(const Rescue& rescue)
{
    if (!rescue.damaged)
        return {};
    const auto name = rescue.settings.getFullPathName().quoted();
    juce::String text = rescue.wholeFile
                            ? "The settings file " + name +
                                  " is damaged and could not be read: Velk starts with its default sound "
                                  "and audio settings."
                            : "The saved sound in the settings file " + name +
                                  " is damaged and was not loaded: Velk starts with its default sound.";
    if (rescue.kept != juce::File())
        text << " The damaged file is kept as " << rescue.kept.getFullPathName().quoted() << ".";
    else
        text << " A copy of the damaged file could not be kept.";
    return text;
}
} // namespace Velk::Standalone
