/*
 * Checks the processor's fixed properties and its program handling: the state a new instance
 * starts in, which bus layouts it accepts, and that instances share nothing. It also covers how
 * selecting, renaming, storing and resetting programs move values between the bank's stored
 * patches and the live parameters. expectLiveValues compares live values with a patch after the
 * limiting and rounding the processor applies. HostListener counts the program-change notices a
 * host would receive.
 */
#include "AllocationCounter.h"
#include "AudioChecks.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace Velk;

using AudioChecks::liveValues;
using AudioChecks::setPlain;

namespace
{
// Live values match a program within the rounding of the normalised form.
void expectLiveValues(VelkProcessor& p, const std::vector<float>& values)
{
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDef(row);
        // Stored values are clamped to the range before comparing, since selection clamps them
        // (see OutOfRangeValuesReachTheParametersLimited).
        const float expected = juce::jlimit(def.minValue, def.maxValue, values[(size_t)row]);
        const float live = p.rawValues[row]->load();
        // Choice parameters hold whole numbers, so the clamped value is rounded, as 2.4 becomes 2.
        // Other parameters get a tolerance scaled by the range, e.g. 1e-4 plus 1e-6 for a range of
        // 10.
        if (def.isChoice)
            EXPECT_EQ(live, std::round(expected)) << def.name;
        else
            EXPECT_NEAR(live, expected, 1e-5f * (def.maxValue - def.minValue) + 1e-6f) << def.name;
    }
}

// Counts the program-change notices a host would get.
struct HostListener : juce::AudioProcessorListener
{
    int programChanges = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only notices flagged as a program change are counted; parameter notices are ignored.
        if (details.programChanged)
            ++programChanges;
    }
};
} // namespace

TEST(Processor, ANewProcessorStartsOnTheFirstBuiltInProgram)
{
    VelkProcessor p;
    const auto& first = factoryBanks().front().patches[0];
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.currentTrim.load(), first.trim);
    expectLiveValues(p, first.values);
    EXPECT_EQ(p.bank.name, "Velk (built in)");
    EXPECT_EQ(p.getNumPrograms(), 128);
    EXPECT_EQ(p.bankIndex, 0);
    EXPECT_FALSE(p.bankModified);
    EXPECT_FALSE(p.classicView.load());
    EXPECT_EQ(p.liveMorph.load(), 0.0f);
    EXPECT_EQ(p.liveCents[0].load(), 0.0f);
    EXPECT_EQ(p.liveCents[1].load(), 0.0f);
    EXPECT_EQ(p.getName(), "Velk");
    // An 8-second tail is reported to the host.
    EXPECT_EQ(p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_TRUE(p.hasEditor());
    // No inputs and one stereo output bus named Output.
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p.getBusCount(true), 0);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}

TEST(Processor, BusLayouts)
{
    VelkProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [](std::vector<Set> ins, std::vector<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.addArray(ins.data(), (int)ins.size());
        l.outputBuses.addArray(outs.data(), (int)outs.size());
        return l;
    };
    EXPECT_TRUE(p.checkBusesLayoutSupported(layout({}, {Set::stereo()})));
    // Accepted with or without a stereo input; a mono, 5.1 or missing output bus is refused.
    EXPECT_TRUE(p.isBusesLayoutSupported(layout({Set::stereo()}, {Set::stereo()})));
    EXPECT_FALSE(p.isBusesLayoutSupported(layout({}, {Set::mono()})));
    EXPECT_FALSE(p.isBusesLayoutSupported(layout({}, {Set::create5point1()})));
    EXPECT_FALSE(p.isBusesLayoutSupported(layout({}, {})));
}

TEST(Processor, InstancesAreIndependentAndVoicesSeededAlike)
{
    VelkProcessor a, b;
    const int volume = ids()[Role::volume];
    setPlain(a, volume, 9.0f);
    EXPECT_NE(b.rawValues[volume]->load(), 9.0f);
    a.changeProgramName(0, "Changed");
    EXPECT_EQ(b.getProgramName(0), "AstroFloot");
    // Each voice's walkRandom is seeded with 7919 × (voice + 1), the same in every instance, so
    // voice 2 draws as juce::Random(23757) would.
    for (int k = 0; k < VelkProcessor::numVoices; ++k)
    {
        juce::Random expected(7919 * (k + 1));
        EXPECT_EQ(a.voices[k].walkRandom.nextInt(), expected.nextInt());
        EXPECT_EQ(b.voices[k].walkRandom.nextInt(), juce::Random(7919 * (k + 1)).nextInt());
    }
}

TEST(Programs, SelectionCopiesTheProgramIntoTheParameters)
{
    VelkProcessor p;
    // Indices in no particular order, including both ends of the 128 programs.
    for (int index : {3, 127, 0, 64})
    {
        p.setCurrentProgram(index);
        EXPECT_EQ(p.getCurrentProgram(), index);
        EXPECT_EQ(p.currentTrim.load(), p.bank.patches[(size_t)index].trim);
        expectLiveValues(p, p.bank.patches[(size_t)index].values);
    }

    // Out-of-range indices change nothing.
    p.setCurrentProgram(5);
    setPlain(p, ids()[Role::volume], 1.25f);
    const auto before = liveValues(p);
    // A negative index, one past the end and a huge index all leave the selection and the live
    // values untouched.
    for (int index : {-1, p.getNumPrograms(), 1 << 30})
    {
        p.setCurrentProgram(index);
        EXPECT_EQ(p.getCurrentProgram(), 5);
        EXPECT_EQ(liveValues(p), before);
    }
    // Selecting programs never marks the bank modified.
    EXPECT_FALSE(p.bankModified);
}

TEST(Programs, SelectionAllocatesNothing)
{
    // Hosts may change programs from their audio thread.
    VelkProcessor p;
    // An earlier selection, so the counted one is not the first after construction.
    p.setCurrentProgram(1);
    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        p.setCurrentProgram(2);
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(p.getCurrentProgram(), 2);
}

TEST(Programs, EditingDoesNotChangeTheStoredProgram)
{
    VelkProcessor p;
    p.setCurrentProgram(3);
    const auto stored = p.bank.patches[3].values;
    // A live edit to program 3; reselecting it below restores the stored values, so leaving a
    // program does not write edits back.
    setPlain(p, ids()[Role::cutoff1], 0.5f);
    p.setCurrentProgram(4);
    p.setCurrentProgram(3);
    expectLiveValues(p, stored);
}

TEST(Programs, OutOfRangeValuesReachTheParametersLimited)
{
    VelkProcessor p;
    // Stored values outside their ranges: volume 99 becomes its maximum 10, the wave's 2.4 rounds
    // to 2, and reverb mix -8 becomes its minimum -5.
    p.bank.patches[2].values[(size_t)ids()[Role::volume]] = 99.0f;
    p.bank.patches[2].values[(size_t)ids()[Role::lfoWave]] = 2.4f;
    p.bank.patches[2].values[(size_t)ids()[Role::reverbMix]] = -8.0f;
    p.setCurrentProgram(2);
    EXPECT_EQ(p.rawValues[ids()[Role::volume]]->load(), 10.0f);
    EXPECT_EQ(p.rawValues[ids()[Role::lfoWave]]->load(), 2.0f);
    EXPECT_EQ(p.rawValues[ids()[Role::reverbMix]]->load(), -5.0f);
}

TEST(Programs, RenamingKeepsThirtyTwoCharacters)
{
    VelkProcessor p;
    HostListener host;
    p.addListener(&host);
    const juce::String forty = "0123456789012345678901234567890123456789";
    juce::String wide;
    // The limit counts characters, not bytes: 32 of these take 64 UTF-8 bytes and are kept whole.
    for (int i = 0; i < 32; ++i)
        wide += juce::String::charToString((juce::juce_wchar)(0x00e9 + i % 3)); // two bytes each in UTF-8
    const std::pair<juce::String, juce::String> cases[] = {
        {forty, forty.substring(0, 32)}, {"Short", "Short"}, {wide, wide}, {wide + "xyz", wide}, {"", ""}};
    for (const auto& [given, kept] : cases)
    {
        p.changeProgramName(7, given);
        EXPECT_EQ(p.getProgramName(7), kept);
    }
    EXPECT_TRUE(p.bankModified);
    // One notice per call, five in all, including the fourth call, whose kept name equals the one
    // already stored.
    EXPECT_EQ(host.programChanges, 5);

    VelkProcessor q;
    // Out-of-range renames are ignored and out-of-range names read as empty.
    q.changeProgramName(-1, "x");
    q.changeProgramName(128, "x");
    EXPECT_FALSE(q.bankModified);
    EXPECT_EQ(q.getProgramName(-1), "");
    EXPECT_EQ(q.getProgramName(128), "");
    p.removeListener(&host);
}

TEST(Programs, StoreCurrentWritesTheLiveSound)
{
    VelkProcessor p;
    p.setCurrentProgram(10);
    setPlain(p, ids()[Role::volume], 3.5f);
    p.bank.patches[10].values.resize(90, 7.0f); // storing makes it exactly 82 long
    // The name is cut to 32 characters, and the trim is stored both in the patch and as the
    // current trim.
    p.storeCurrent("Stored sound with a rather long name here", 2.5f);
    const auto& patch = p.bank.patches[10];
    EXPECT_EQ(patch.name, "Stored sound with a rather long ");
    EXPECT_EQ(patch.trim, 2.5f);
    EXPECT_EQ(p.currentTrim.load(), 2.5f);
    EXPECT_EQ(patch.values, liveValues(p));
    EXPECT_TRUE(p.bankModified);
    EXPECT_EQ(p.getProgramName(p.getCurrentProgram()), patch.name);
}

TEST(Programs, SelectFactoryBankUndoesRenamesAndStores)
{
    VelkProcessor p;
    p.setCurrentProgram(20);
    p.storeCurrent("Mine", 9.0f);
    p.changeProgramName(1, "Other");
    // Mimics a bank loaded from a file: no built-in index and another name.
    p.bankIndex = -1;
    p.bank.name = "From a file";
    // Even with 42 passed, the result is bank 0, renames and stores are undone, program 0 is
    // selected and the flag is cleared.
    p.selectFactoryBank(42);
    EXPECT_EQ(p.bank.name, "Velk (built in)");
    ASSERT_EQ(p.getNumPrograms(), 128);
    for (size_t i = 0; i < 128; ++i)
    {
        EXPECT_EQ(p.bank.patches[i].name, factoryBanks().front().patches[i].name);
        EXPECT_EQ(p.bank.patches[i].values, factoryBanks().front().patches[i].values);
    }
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_NEAR(p.currentTrim.load(), 3.590f, 1e-6f);
    EXPECT_EQ(p.bankIndex, 0);
    EXPECT_FALSE(p.bankModified);
}

TEST(Programs, AnEmptyBankOffersNothing)
{
    VelkProcessor p;
    const auto before = liveValues(p);
    // With no patches, the count is 0 and names read empty; selecting or storing then does
    // nothing, leaving the flag, the trim and the live values as they were.
    p.bank.patches.clear();
    EXPECT_EQ(p.getNumPrograms(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
    p.setCurrentProgram(0);
    p.storeCurrent("x", 2.0f);
    EXPECT_EQ(p.getNumPrograms(), 0);
    EXPECT_FALSE(p.bankModified);
    EXPECT_NEAR(p.currentTrim.load(), 3.590f, 1e-6f);
    EXPECT_EQ(liveValues(p), before);
}
