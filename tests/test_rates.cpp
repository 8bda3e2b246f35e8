// Every rate that preparation accepts, down to the lowest: every delay line holds
// what is written into it at once, and the output stays finite and within full
// scale. Run under AddressSanitizer, a line that is too short shows as an
// overflow.

#include "AudioChecks.h"

#include <gtest/gtest.h>

using namespace Velk;

namespace
{
// Every effect wet and long, so that each line is written and read.
void wetEffects(VelkProcessor& p)
{
    AudioChecks::setRoles(p, {{Role::fazorMix, 10.0f},
                              {Role::korusMix, 10.0f},
                              {Role::korusShift, 0.1f},
                              {Role::ekoMix, 5.0f},
                              {Role::ekoDelay, 1.0f},
                              {Role::ekoRepeat, 9.0f},
                              {Role::reverbMix, 0.0f},
                              {Role::reverbSize, 10.0f}});
}
} // namespace

TEST(SampleRates, EveryLineHoldsItsChunksAtAnyRate)
{
    const double rates[] = {0.25,   1.0,     100.0,   200.0,   250.0,   1000.0,
                            8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    const int blockSizes[] = {1, 31, 128, 129, 1024};
    for (double rate : rates)
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE(juce::String(rate) + " Hz in blocks of " + juce::String(blockSize));
            VelkProcessor p;
            AudioChecks::prepare(p, rate, blockSize);
            wetEffects(p);
            juce::MidiBuffer events;
            events.addEvent(AudioChecks::noteOn(60), 0);
            events.addEvent(AudioChecks::noteOn(67), 5);
            events.addEvent(AudioChecks::noteOff(60), 3000);
            const int length = 4096;
            const auto out = AudioChecks::render(p, length, events, blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_TRUE(AudioChecks::allFinite(out.getReadPointer(ch), length));
                EXPECT_LE(AudioChecks::peak(out.getReadPointer(ch), length), 1.0f);
            }
        }
}

TEST(SampleRates, SlowerRatesArePreparedAsTheLowest)
{
    for (double rate : {1e-9, 0.5, 1.0})
    {
        VelkProcessor p;
        AudioChecks::prepare(p, rate, 64);
        EXPECT_EQ(p.sampleRate, VelkProcessor::lowestSampleRate) << rate;
    }
}

// The chorus at a rate where a chunk spans more than the delay: the same
// sound, in blocks of one sample or of many, since the line holds the whole chunk.
TEST(SampleRates, TheChorusDoesNotDependOnTheBlockSizeAtLowRates)
{
    for (double rate : {200.0, 1000.0, 2000.0})
    {
        juce::AudioBuffer<float> results[2];
        int k = 0;
        for (int blockSize : {1, 512})
        {
            VelkProcessor p;
            AudioChecks::prepare(p, rate, blockSize);
            AudioChecks::sinePatch(p, 5.0f);
            AudioChecks::setRoles(p, {{Role::korusMix, 10.0f}, {Role::korusShift, 0.1f}});
            juce::MidiBuffer events;
            events.addEvent(AudioChecks::noteOn(60), 0);
            results[k++] = AudioChecks::render(p, 2048, events, blockSize);
        }
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR(results[0].getSample(0, i), results[1].getSample(0, i), 1e-5f)
                << rate << " Hz at " << i;
    }
}
