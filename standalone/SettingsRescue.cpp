#include "standalone/SettingsRescue.h"

#include "presets/StateStringCheck.h"

namespace Velk::Standalone
{
Rescue rescueDamagedSettings(juce::PropertiesFile& settings)
{
    Rescue r;
    r.settings = settings.getFile();
    r.wholeFile = r.settings.existsAsFile() && !settings.isValidFile();
    r.damaged = r.wholeFile || (settings.containsKey(stateKey) &&
                                !Velk::isIntactStateString(settings.getValue(stateKey)));
    if (!r.damaged)
        return r;

    auto copy = r.settings.getSiblingFile(r.settings.getFileName() + ".damaged");
    if (copy.exists())
        copy = copy.getNonexistentSibling(false);
    if (r.settings.copyFileTo(copy))
        r.kept = copy;
    settings.removeValue(stateKey);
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
