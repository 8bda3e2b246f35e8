#include "core/PluginProcessor.h"

#include <cmath>

// Placeholder until the effect chain lands: the mono mix through tanh to both channels.
void VelkProcessor::prepareEffects(double sr)
{
    sampleRate = sr;
}

void VelkProcessor::processEffects(int numSamples, juce::AudioBuffer<float>& output)
{
    const float* mix = mixBuffer.getReadPointer(0);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* out = output.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = std::tanh(mix[i]);
    }
}
