/*
 * Drives the processor offline the way a host would: it is prepared once, then fed consecutive
 * blocks, each with the events that fall inside it. One renderer writes into a caller's buffer
 * from events already at sample positions. The other turns a sequence timed in seconds into
 * TimedEvents and streams each block to a sink. Helpers place sequences at sample positions and
 * build fixed note scripts.
 */
#include "core/OfflineRender.h"

#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace Velk
{
void prepareOffline(VelkProcessor& processor, double sampleRate, int blockSize)
{
    // Set before prepareToPlay, so they are already in place when preparation runs.
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

void renderOffline(VelkProcessor& processor, const juce::MidiBuffer& events, int blockSize,
                   juce::AudioBuffer<float>& out)
{
    // A block size of zero or below becomes 1, so every loop below advances.
    blockSize = std::max(blockSize, 1);
    const int total = out.getNumSamples();
    // At least two channels, since the processor renders stereo even when out has one. Only out's
    // first two channels are filled.
    juce::AudioBuffer<float> block(std::max(2, out.getNumChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min(blockSize, total - pos);
        // The last block may be shorter, and reallocation is avoided when shrinking. For example,
        // a total of 1000 with blockSize 256 gives blocks of 256, 256, 256 and 232.
        block.setSize(block.getNumChannels(), n, false, false, true);
        midi.clear();
        // Takes the events in [pos, pos + n) and shifts them by -pos, so an event at 600 lands at
        // 88 in the block starting at 512.
        midi.addEvents(events, pos, n, -pos);
        processor.processBlock(block, midi);
        for (int ch = 0; ch < std::min(2, out.getNumChannels()); ++ch)
            out.copyFrom(ch, pos, block, ch, 0, n);
    }
}

TimedEvents::TimedEvents(const juce::MidiMessageSequence& sequence, double sampleRate, juce::int64 total)
{
    events.reserve((size_t)sequence.getNumEvents());
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (m.isMetaEvent() || m.isSysEx())
            continue;
        // Rounded in the current rounding mode, which by default sends halves to even: 2.5 samples
        // becomes 2 and 3.5 becomes 4.
        const double at = std::nearbyint(m.getTimeStamp() * sampleRate);
        // Events before 0 or at or after total are dropped here, so fill never sees them.
        if (at >= 0.0 && at < (double)total)
            events.push_back({(juce::int64)at, m});
    }
    // Stable, as a MidiBuffer keeps events of one sample in the order they came.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
}

void TimedEvents::fill(juce::MidiBuffer& block, juce::int64 start, int n)
{
    block.clear();
    // Skips events left behind by a skipped stretch. next keeps its place between calls, so a
    // later block can never reach back to earlier events.
    while (next < events.size() && events[next].at < start)
        ++next;
    for (; next < events.size() && events[next].at < start + n; ++next)
        block.addEvent(events[next].message, (int)(events[next].at - start));
}

bool renderOffline(VelkProcessor& processor, const juce::MidiMessageSequence& sequence, double sampleRate,
                   int blockSize, juce::int64 total,
                   const std::function<bool(const juce::AudioBuffer<float>& block)>& sink)
{
    blockSize = std::max(blockSize, 1);
    TimedEvents events(sequence, sampleRate, total);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        const int n = (int)std::min<juce::int64>(blockSize, total - pos);
        block.setSize(2, n, false, false, true);
        events.fill(midi, pos, n);
        processor.processBlock(block, midi);
        // The same buffer is overwritten by the next block, so the sink must copy anything it
        // keeps before returning.
        if (!sink(block))
            return false;
    }
    return true;
}

juce::MidiBuffer toSamplePositions(const juce::MidiMessageSequence& sequence, double sampleRate)
{
    juce::MidiBuffer buffer;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (m.isMetaEvent() || m.isSysEx())
            continue;
        // No range filter here, unlike TimedEvents: every event that is neither meta nor sysex is
        // placed.
        buffer.addEvent(m, juce::roundToInt(m.getTimeStamp() * sampleRate));
    }
    return buffer;
}

juce::MidiMessageSequence noteScript(const juce::String& name, int rootNote, double seconds)
{
    juce::MidiMessageSequence s;
    const auto note = [&s](int n, double on, double off)
    {
        // Clamped, so scripts near the ends repeat the edge note. A chord on 125 plays 125, 127
        // and 127.
        n = juce::jlimit(0, 127, n);
        s.addEvent(juce::MidiMessage::noteOn(1, n, (juce::uint8)100), on);
        s.addEvent(juce::MidiMessage::noteOff(1, n), off);
    };

    if (name == "held")
        note(rootNote, 0.0, seconds);
    else if (name == "chord")
        for (int step : {0, 4, 7})
            note(rootNote + step, 0.0, seconds);
    else if (name == "arpeggio")
    {
        const int steps[] = {0, 4, 7, 12};
        int k = 0;
        // One note every 0.125 s, each lasting 0.1 s, cycling through root, +4, +7 and +12. With
        // seconds 1 that is eight notes, the last starting at 0.875.
        for (double t = 0.0; t < seconds; t += 0.125, ++k)
            note(rootNote + steps[k % 4], t, std::min(t + 0.1, seconds));
    }
    else if (name == "nine")
        for (double t = 0.0; t < seconds; t += 1.0)
            for (int k = 0; k < 9; ++k)
                note(rootNote + 2 * k, t, std::min(t + 0.9, seconds));
    // Each note-off is added right after its note-on, so sorting by time is what puts the whole
    // script in playing order.
    s.sort();
    return s;
}
} // namespace Velk
