#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class VelkProcessor;

namespace Velk
{
// Offline rendering through the processor, as a host would drive it: shared by
// the render tool, the benchmark and the tests.

// Sets the rate and block size the way the wrappers do, then prepares.
void prepareOffline(VelkProcessor& processor, double sampleRate, int blockSize);

// Renders out.getNumSamples() samples in blocks of blockSize into the first two
// channels of out. Events are at sample positions counted from the first sample
// of this call; those beyond the end are not sent.
void renderOffline(VelkProcessor& processor, const juce::MidiBuffer& events, int blockSize,
                   juce::AudioBuffer<float>& out);

// Events timed in seconds to sample positions at a rate.
juce::MidiBuffer toSamplePositions(const juce::MidiMessageSequence& sequence, double sampleRate);

// Note scripts: "held" (one note), "chord" (three notes), "arpeggio" (four notes
// in eighths, repeated) and "nine" (nine notes struck every second, so all nine
// voices sound). Notes sound for the given seconds; unknown names give an empty script.
juce::MidiMessageSequence noteScript(const juce::String& name, int rootNote, double seconds);
} // namespace Velk
