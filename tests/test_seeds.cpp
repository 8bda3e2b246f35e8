// A seed that a user gives makes one patch, always the same, and neighbouring
// seeds make unrelated ones.
#include "GuiHarness.h"
#include "RandomiseFixtures.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"

#include <set>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

TEST(Seeds, NeighbouringSeedsStartFarApart)
{
    // The splitmix64 generator's first output from the state 0.
    EXPECT_EQ(mixSeed(0), 0xE220A8397B1DCDAFull);

    // The first draws of seeds 1 to 40 spread over the whole range.
    int low = 0, high = 0;
    std::set<int> tenths;
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        const float first = seededRandom(seed).nextFloat();
        low += first < 0.1f;
        high += first >= 0.5f;
        tenths.insert((int)(first * 10.0f));
    }
    EXPECT_LT(low, 12);
    EXPECT_GT(high, 10);
    EXPECT_GE(tenths.size(), 7u);
}

// Bass seeds 4 and 6 make patches whose LFO is Sample & Hold and Noise: their
// auditions draw from the processor's noise source, which starts from the same
// seed on every audition.
TEST(Seeds, OneSeedMakesOnePatchAlsoWithNoiseAndSampleAndHold)
{
    std::set<int> waves;
    for (const juce::int64 seed : {4, 6})
    {
        SCOPED_TRACE(seed);
        auto first = seededRandom(seed), second = seededRandom(seed);
        const auto a = generate(defaults(), Character::Bass, Part::all, {}, first);
        const auto b = generate(defaults(), Character::Bass, Part::all, {}, second);
        EXPECT_EQ(a.values, b.values);
        EXPECT_EQ(a.trim, b.trim);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.attempts, b.attempts);
        waves.insert((int)at(a.values, Role::lfoWave));

        const auto x = audition(a.values, Character::Bass, a.trim),
                   y = audition(a.values, Character::Bass, a.trim);
        EXPECT_EQ(x.loudness, y.loudness);
        EXPECT_EQ(x.peak, y.peak);
        EXPECT_EQ(x.pitch, y.pitch);
        EXPECT_EQ(x.dcRatio, y.dcRatio);
    }
    EXPECT_EQ(waves, (std::set<int>{5, 6})) << "the seeds no longer make Noise and Sample & Hold patches";
}

// A view seeded as the tool is makes the tool's patch of that seed.
TEST(Seeds, ASeededViewMakesTheToolsPatch)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    const auto before = panel.liveValues();
    panel.seedRandom(6);
    panel.randomPicked(5); // "New patch" > "Bass"
    GuiHarness::pump();

    auto random = seededRandom(6);
    const auto expected = generate(before, Character::Bass, Part::all, panel.options, random);
    EXPECT_EQ(processor.getProgramName(0), expected.name);
    EXPECT_FLOAT_EQ(processor.currentTrim.load(), expected.trim);
    for (int row = 0; row < numParams; ++row)
        EXPECT_NEAR(processor.rawValues[row]->load(), expected.values[(size_t)row],
                    1e-4f * (1.0f + std::abs(expected.values[(size_t)row])))
            << row;
}
