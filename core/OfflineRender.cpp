#include "core/OfflineRender.h"

#include "core/PluginProcessor.h"

namespace Velk
{
void prepareOffline(VelkProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

void renderOffline(VelkProcessor& processor, const juce::MidiBuffer& events, int blockSize,
                   juce::AudioBuffer<float>& out)
{
    blockSize = std::max(blockSize, 1);
    const int total = out.getNumSamples();
    juce::AudioBuffer<float> block(std::max(2, out.getNumChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min(blockSize, total - pos);
        block.setSize(block.getNumChannels(), n, false, false, true);
        midi.clear();
        midi.addEvents(events, pos, n, -pos);
        processor.processBlock(block, midi);
        for (int ch = 0; ch < std::min(2, out.getNumChannels()); ++ch)
            out.copyFrom(ch, pos, block, ch, 0, n);
    }
}

juce::MidiBuffer toSamplePositions(const juce::MidiMessageSequence& sequence, double sampleRate)
{
    juce::MidiBuffer buffer;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (m.isMetaEvent() || m.isSysEx())
            continue;
        buffer.addEvent(m, juce::roundToInt(m.getTimeStamp() * sampleRate));
    }
    return buffer;
}

juce::MidiMessageSequence noteScript(const juce::String& name, int rootNote, double seconds)
{
    juce::MidiMessageSequence s;
    const auto note = [&s](int n, double on, double off)
    {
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
        for (double t = 0.0; t < seconds; t += 0.125, ++k)
            note(rootNote + steps[k % 4], t, std::min(t + 0.1, seconds));
    }
    else if (name == "nine")
        for (double t = 0.0; t < seconds; t += 1.0)
            for (int k = 0; k < 9; ++k)
                note(rootNote + 2 * k, t, std::min(t + 0.9, seconds));
    s.sort();
    return s;
}
} // namespace Velk
