#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"

VelkProcessor::VelkProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "Velk", Velk::createLayout())
{
    for (int k = 0; k < numVoices; ++k)
        voices[k].walkRandom.setSeed(7919 * (k + 1));

    for (int row = 0; row < Velk::numParams; ++row)
        rawValues[row] = parameters.getRawParameterValue(Velk::paramDef(row).id);

    const auto& builtIn = Velk::factoryBanks().front();
    bank = builtIn;
    setCurrentProgram(0);
}

VelkProcessor::~VelkProcessor() = default;

const juce::String VelkProcessor::getName() const
{
    return "Velk";
}

void VelkProcessor::releaseResources() {}

double VelkProcessor::getTailLengthSeconds() const
{
    return 8.0;
}

bool VelkProcessor::acceptsMidi() const
{
    return true;
}

bool VelkProcessor::producesMidi() const
{
    return false;
}

bool VelkProcessor::isMidiEffect() const
{
    return false;
}

bool VelkProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* VelkProcessor::createEditor()
{
    return new VelkEditor(*this);
}

bool VelkProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkProcessor();
}
