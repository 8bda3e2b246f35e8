// Values that no parameter can hold, handed over as hosts and files hand them:
// none of them may reach the sound, a text, a patch file or the state.

#include "AudioChecks.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velk;

namespace
{
// Quiet NaN and infinity. The table below negates each of them, so both signs of each one reach
// the parameters.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One hostile normalised value, the name shown in failure traces, and the rule giving the plain
// value the parameter must hold after it is set.
struct Hostile
{
    const char* name;
    float normalised;
    // The plain value that the parameter holds afterwards, from its range's ends
    // and the value it held before.
    float (*expected)(const ParamDef& def, float before);
};

// Non-finite values are expected to be refused, so the parameter keeps the value that was set just
// before it.
float unchanged(const ParamDef&, float before)
{
    return before;
}
// A huge positive normalised value is expected to clamp to the upper end. For example, 1e30 on a
// row ranging from 0 to 10 leaves 10.
float top(const ParamDef& def, float)
{
    return def.maxValue;
}
float bottom(const ParamDef& def, float)
{
    return def.minValue;
}

// The four non-finite entries expect the value to stay as it was. The two huge finite entries
// expect a clamp to one end of the range. Every test below walks all six entries.
const Hostile hostileValues[] = {
    {"NaN", notANumber, unchanged},
    {"-NaN", -notANumber, unchanged},
    {"+infinity", infinity, unchanged},
    {"-infinity", -infinity, unchanged},
    {"+1e30", 1e30f, top},
    {"-1e30", -1e30f, bottom},
};

// Finds the parameter by the id of the table row, so rows and parameters are matched by id and not
// by their order in the tree.
juce::RangedAudioParameter& parameterOf(VelkProcessor& p, int row)
{
    return *p.parameters.getParameter(paramDef(row).id);
}

// Works on lower case, so "NaN", "-inf" and "Infinity" are all caught. Any word that merely
// contains these letters also counts as non-finite.
bool hasNonFiniteText(const juce::String& text)
{
    const auto lower = text.toLowerCase();
    return lower.contains("nan") || lower.contains("inf");
}

// Gives an empty string when the blob holds no XML, and hasNonFiniteText then reports that empty
// string as clean.
juce::String stateText(VelkProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int)blob.getSize());
    return xml == nullptr ? juce::String() : xml->toString();
}
} // namespace

TEST(HostileValues, NeverEnterAParameter)
{
    VelkProcessor p;
    for (const auto& h : hostileValues)
        for (int row = 0; row < numParams; ++row)
        {
            SCOPED_TRACE(juce::String(h.name) + " on " + paramDef(row).name);
            auto& param = parameterOf(p, row);
            // Resets the row to its default first, so that "before" is a known finite value and
            // not whatever the previous hostile value left behind.
            param.setValueNotifyingHost(param.convertTo0to1(paramDef(row).defaultValue));
            const float before = p.rawValues[row]->load();

            param.setValueNotifyingHost(h.normalised);
            // EXPECT_FLOAT_EQ against NaN can never pass, so this check also proves that the held
            // value is a number.
            EXPECT_FLOAT_EQ(p.rawValues[row]->load(), h.expected(paramDef(row), before));
            EXPECT_TRUE(std::isfinite(param.getValue()));

            // The plain form too, as our own code hands values over.
            param.setValueNotifyingHost(param.convertTo0to1(h.normalised));
            // Only finiteness is checked here, because where a clamped plain value lands depends
            // on each row's range.
            EXPECT_TRUE(std::isfinite(p.rawValues[row]->load()));
        }
}

TEST(HostileValues, EveryValueHasAText)
{
    VelkProcessor p;
    for (const auto& h : hostileValues)
        for (int row = 0; row < numParams; ++row)
        {
            SCOPED_TRACE(juce::String(h.name) + " on " + paramDef(row).name);
            // valueToText is the table's own formatter. It is handed the normalised value
            // directly, as a host may pass it.
            EXPECT_TRUE(valueToText(row, h.normalised).isNotEmpty());
            // 16 is the longest text the host asks for.
            const auto hostText = parameterOf(p, row).getText(h.normalised, 16);
            EXPECT_FALSE(hostText.isEmpty() || hasNonFiniteText(hostText)) << hostText;
            // Parsing the hostile names themselves, such as "NaN" or "+infinity", as typed text
            // must also give a finite normalised value.
            EXPECT_TRUE(std::isfinite(parameterOf(p, row).getValueForText(h.name)));
        }
}

TEST(HostileValues, PatchesAndStatesStayFinite)
{
    // One temporary folder serves all six cases. Each case writes a file under its own name.
    TempFolder temp("velk_hostile");
    for (const auto& h : hostileValues)
    {
        SCOPED_TRACE(h.name);
        VelkProcessor p;
        for (int row = 0; row < numParams; ++row)
            parameterOf(p, row).setValueNotifyingHost(h.normalised);
        // The hostile value also goes in as the trim, so both the stored values and the trim are
        // exercised by one call.
        p.storeCurrent("Hostile", h.normalised);
        EXPECT_TRUE(std::isfinite(p.currentTrim.load()));
        EXPECT_GE(p.currentTrim.load(), minTrim);
        EXPECT_LE(p.currentTrim.load(), maxTrim);

        // The pointer difference gives the entry's index, so the files are named p0 to p5.
        const auto file = temp.folder.getChildFile(juce::String("p") +
                                                   juce::String((int)(&h - hostileValues)) + ".velkpatch");
        p.savePatchFile(file);
        EXPECT_FALSE(hasNonFiniteText(file.loadFileAsString()));
        EXPECT_FALSE(hasNonFiniteText(stateText(p)));

        // Both reload paths must give back exactly the values p holds. This shows that the saved
        // text keeps finite numbers that survive the round trip.
        VelkProcessor fromPatch, fromState;
        fromPatch.loadPatchFile(file);
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        fromState.setStateInformation(blob.getData(), (int)blob.getSize());
        for (int row = 0; row < numParams; ++row)
        {
            EXPECT_FLOAT_EQ(fromPatch.rawValues[row]->load(), p.rawValues[row]->load()) << paramDef(row).name;
            EXPECT_FLOAT_EQ(fromState.rawValues[row]->load(), p.rawValues[row]->load()) << paramDef(row).name;
        }
        EXPECT_FLOAT_EQ(fromState.currentTrim.load(), p.currentTrim.load());
    }
}

TEST(HostileValues, TrimsAreHeldWhereverTheyAreSet)
{
    // Pairs of the trim given and the trim held. NaN and both infinities fall back to 1.0. Zero
    // and negative values rise to 0.01, 1e30 drops to 100, and 2.5, being in range, is kept.
    const struct
    {
        float given, held;
    } cases[] = {{notANumber, 1.0f}, {infinity, 1.0f}, {-infinity, 1.0f}, {-3.0f, 0.01f},
                 {0.0f, 0.01f},      {1e30f, 100.0f},  {2.5f, 2.5f}};
    for (const auto& c : cases)
    {
        VelkProcessor p;
        p.storeCurrent("Trimmed", c.given);
        EXPECT_FLOAT_EQ(p.currentTrim.load(), c.held) << c.given;
        // storeCurrent writes the trim into patch 0 of the bank as well as into the current trim.
        EXPECT_FLOAT_EQ(p.bank.patches[0].trim, c.held) << c.given;

        // The restore plays the trim that was saved.
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        VelkProcessor reopened;
        reopened.setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_FLOAT_EQ(reopened.currentTrim.load(), c.held) << c.given;
        // The bank's trim comes back through the saved text, so it is compared only to within
        // 1e-4. The current trim is compared exactly.
        EXPECT_NEAR(reopened.bank.patches[0].trim, c.held, 1e-4f) << c.given;
    }
}

TEST(HostileValues, AnInstanceHandedThemStillSounds)
{
    for (const auto& h : hostileValues)
    {
        SCOPED_TRACE(h.name);
        VelkProcessor p;
        AudioChecks::prepare(p);
        AudioChecks::sinePatch(p, 5.0f);
        // Every row at once: a non-finite value leaves the sine patch as it was;
        // a huge finite one puts every row at a range end, which may be silent
        // but must stay finite and within one.
        const bool kept = !std::isfinite(h.normalised);
        // All rows are set at once, so a single row that passed a bad value through would already
        // show in the render.
        for (int row = 0; row < numParams; ++row)
            parameterOf(p, row).setValueNotifyingHost(h.normalised);

        juce::MidiBuffer events;
        events.addEvent(AudioChecks::noteOn(60), 0);
        // Renders 8192 samples with a note starting at sample 0. Every channel must stay finite
        // and peak at 1.0 or below.
        const auto out = AudioChecks::render(p, 8192, events);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            EXPECT_TRUE(AudioChecks::allFinite(out.getReadPointer(ch), out.getNumSamples()));
            EXPECT_LE(AudioChecks::peak(out.getReadPointer(ch), out.getNumSamples()), 1.0f);
        }
        if (kept)
        {
            // Checks the later half of channel 0, samples 4096 to 8191. Its RMS must be above
            // 0.01, which shows that refusing the non-finite values left the patch sounding.
            EXPECT_GT(AudioChecks::rms(out.getReadPointer(0) + 4096, 4096), 0.01);
        }
    }
}
