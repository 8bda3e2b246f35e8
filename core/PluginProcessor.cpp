/*
 * Constructs the processor with one stereo output and a value tree holding every table row. It
 * caches each row's raw value and parameter pointers, seeds the voices, and loads the first
 * factory bank at program 0. Each new instance becomes its thread's newest, which
 * takeNewestOnThisThread hands out once.
 */
#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"

#include <utility>

namespace
{
// One per thread, so instances constructed on different threads do not overwrite each other.
thread_local VelkProcessor* newestProcessor = nullptr;
}

VelkProcessor::VelkProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "Velk", Velk::createLayout())
{
    newestProcessor = this;
    for (int k = 0; k < numVoices; ++k)
        voices[k].walkRandom.setSeed(7919 * (k + 1));

    for (int row = 0; row < Velk::numParams; ++row)
    {
        rawValues[row] = parameters.getRawParameterValue(Velk::paramDef(row).id);
        rowParameters[row] = parameters.getParameter(Velk::paramDef(row).id);
    }

    // Needs at least one factory bank; the bank is copied before program 0 is selected from it.
    const auto& builtIn = Velk::factoryBanks().front();
    bank = builtIn;
    setCurrentProgram(0);
}

VelkProcessor::~VelkProcessor()
{
    // Cleared only while still the newest, so destroying an older instance leaves a newer one
    // findable.
    if (newestProcessor == this)
        newestProcessor = nullptr;
}

VelkProcessor* VelkProcessor::takeNewestOnThisThread()
{
    // Returns the pointer and resets it, so a second call gives null.
    return std::exchange(newestProcessor, nullptr);
}

void VelkProcessor::announceParameters(int row)
{
    // A row below 0 covers every row, and a row past the end gives an empty range. Row 5 covers
    // just row 5.
    const int first = row < 0 ? 0 : row,
              end = row < 0 ? Velk::numParams : juce::jmin(row + 1, Velk::numParams);
    for (int r = first; r < end; ++r)
        if (auto* parameter = rowParameters[r])
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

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
