#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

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

// Events timed in seconds, handed out block by block at their nearest sample
// (ties to even, as toSamplePositions places them), counted in 64 bits: an hour
// at the highest rates passes the range of the framework's sample positions.
// Events outside [0, total) are not sent; meta events and system exclusive neither.
class TimedEvents
{
public:
    TimedEvents(const juce::MidiMessageSequence& sequence, double sampleRate, juce::int64 total);

    // Replaces `block`'s events with those of the samples [start, start + n),
    // timed from start. Blocks must come in order.
    void fill(juce::MidiBuffer& block, juce::int64 start, int n);

private:
    struct Event
    {
        juce::int64 at;
        juce::MidiMessage message;
    };
    std::vector<Event> events;
    size_t next = 0;
};

// Renders `total` samples in blocks of blockSize and hands each block (its first
// two channels hold the output) to `sink` as it is made, so memory stays that of
// one block however long the render. Stops at the first block the sink refuses,
// returning false.
bool renderOffline(VelkProcessor& processor, const juce::MidiMessageSequence& sequence, double sampleRate,
                   int blockSize, juce::int64 total,
                   const std::function<bool(const juce::AudioBuffer<float>& block)>& sink);

// Events timed in seconds to sample positions at a rate.
juce::MidiBuffer toSamplePositions(const juce::MidiMessageSequence& sequence, double sampleRate);

// Note scripts: "held" (one note), "chord" (three notes), "arpeggio" (four notes
// in eighths, repeated) and "nine" (nine notes struck every second, so all nine
// voices sound). Notes sound for the given seconds; unknown names give an empty script.
juce::MidiMessageSequence noteScript(const juce::String& name, int rootNote, double seconds);
} // namespace Velk
