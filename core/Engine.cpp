#include "core/PluginProcessor.h"

// Placeholder until the voices land: the instrument is silent.
void VelkProcessor::prepareToPlay(double rate, int maximumExpectedSamplesPerBlock)
{
    juce::ignoreUnused(rate, maximumExpectedSamplesPerBlock);
    prepared = true;
}

void VelkProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    midiMessages.clear();
}

void VelkProcessor::buildSettings(Velk::Settings& s) const
{
    juce::ignoreUnused(s);
}
