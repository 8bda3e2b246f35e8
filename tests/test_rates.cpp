// Every rate that preparation accepts, down to the lowest: every delay line holds
// what is written into it at once, and the output stays finite and within full
// scale. Run under AddressSanitizer, a line that is too short shows as an
// overflow.

#include "AudioChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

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

// A host's rate or block size outside the supported range (1 Hz to 768 kHz,
// blocks of 1 to 65536 samples) is prepared as the range's nearest end, a rate
// that is not a number as 44.1 kHz: nothing throws, hangs or takes more memory
// than the range's ends need, and a note stays finite and within full scale.
TEST(SampleRates, HostNumbersOutsideTheRangeArePreparedAsItsNearestEnd)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Rate
    {
        double given, prepared;
    };
    const Rate rates[] = {{0.0, 1.0},       {-1.0, 1.0},
                          {-inf, 1.0},      {std::numeric_limits<double>::quiet_NaN(), 44100.0},
                          {inf, 768000.0},  {6e8, 768000.0},
                          {1e12, 768000.0}, {768000.0, 768000.0},
                          {1.0, 1.0},       {44100.0, 44100.0}};
    struct Block
    {
        int given, prepared; // the mix buffer's length: at least one sub-block of 32
    };
    const Block blocks[] = {{INT_MIN, 32}, {-5, 32},       {0, 32},        {1, 32},
                            {512, 512},    {65536, 65536}, {65537, 65536}, {INT_MAX, 65536}};
    for (const auto& rate : rates)
        for (const auto& block : blocks)
        {
            SCOPED_TRACE(juce::String(rate.given) + " Hz in blocks of " + juce::String(block.given));
            VelkProcessor p;
            AudioChecks::prepare(p, rate.given, block.given);
            EXPECT_EQ(p.sampleRate, rate.prepared);
            EXPECT_EQ(p.mixBuffer.getNumSamples(), block.prepared);
            // The longest line, the echo's, holds 2.1 s at the highest rate.
            EXPECT_LE(p.ekoLine.size(), size_t(1) << 21);

            AudioChecks::sinePatch(p, 5.0f);
            wetEffects(p);
            juce::MidiBuffer events;
            events.addEvent(AudioChecks::noteOn(60), 0);
            // A tenth of a second: the chorus's delay has passed.
            const int length = std::max(2048, (int)(0.1 * rate.prepared));
            const auto out = AudioChecks::render(p, length, events, 512);
            EXPECT_EQ(p.settings.sampleRate, rate.prepared);
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_TRUE(AudioChecks::allFinite(out.getReadPointer(ch), length));
                EXPECT_LE(AudioChecks::peak(out.getReadPointer(ch), length), 1.0f);
            }
            if (rate.prepared >= 44100.0)
            {
                EXPECT_GT(AudioChecks::rms(out.getReadPointer(0) + length / 2, length / 2), 1e-3);
            }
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
