#include "core/PluginProcessor.h"

// Placeholder until the bank file lands.
bool VelkProcessor::loadBankFile(const juce::File& file, juce::String& error)
{
    juce::ignoreUnused(file);
    error = "Could not read the file.";
    return false;
}

void VelkProcessor::saveBankFile(const juce::File& file)
{
    juce::ignoreUnused(file);
}
