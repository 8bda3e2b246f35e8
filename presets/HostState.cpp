#include "core/PluginProcessor.h"

// Placeholder until the host state lands.
void VelkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    destData.reset();
}

void VelkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    juce::ignoreUnused(data, sizeInBytes);
}
