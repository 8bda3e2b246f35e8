#include "core/PluginProcessor.h"

// Placeholder until the patch file lands.
void VelkProcessor::savePatchFile(const juce::File& file)
{
    juce::ignoreUnused(file);
}

void VelkProcessor::loadPatchFile(const juce::File& file)
{
    juce::ignoreUnused(file);
}
