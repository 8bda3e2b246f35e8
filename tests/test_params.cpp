/*
 * Tests the parameter table (rows from paramDef, name lookup by findParam, role rows from ids(),
 * value texts both ways) and how VelkProcessor lists those rows as host parameters. The
 * HostParameters fixture builds a fresh processor for each test and takes its host parameter at
 * index row, so those tests rely on the host order matching the table order, which
 * ListedInTableOrderWithRangesDefaultsAndSteps checks. The text tests then tie the table's
 * value-to-text and text-to-value rules to what the host parameters show and accept.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace Velk;

TEST(ParamTable, RowsHoldTheirInvariants)
{
    std::set<juce::String> seenIds, seenNames;
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDef(row);
        const juce::String id(def.id);
        EXPECT_TRUE(seenIds.insert(id).second) << id;
        // Names are compared lowercased with blanks and tabs removed, the same form findParam
        // matches on, so two rows that differ only in case or spacing would make a lookup
        // ambiguous.
        EXPECT_TRUE(seenNames.insert(juce::String(def.name).toLowerCase().removeCharacters(" \t")).second)
            << def.name;
        EXPECT_LE(def.minValue, def.defaultValue) << def.name;
        EXPECT_GE(def.maxValue, def.defaultValue) << def.name;
        if (row < numInheritedParams)
        {
            // Inherited ids are "p" plus eight hex digits, nine characters in all; later rows need
            // only the "x" prefix.
            EXPECT_EQ(id.length(), 9) << id;
            EXPECT_TRUE(id.startsWith("p") && id.substring(1).containsOnly("0123456789ABCDEF")) << id;
        }
        else
            EXPECT_TRUE(id.startsWith("x")) << id;
        // Exactly rows 18, 76 and 79 are choices; any other row marked as a choice fails here.
        EXPECT_EQ(def.isChoice != 0, row == 18 || row == 76 || row == 79) << def.name;
    }
}

TEST(ParamTable, FindParamIgnoresCaseBlanksAndTabs)
{
    // Row 0 is harmonic 5 A (harmonicsA[4] below) and row 68 is harmonic 16 B, so " Harmonic\t16
    // B" finding 68 shows the blank and tab are ignored; a missing name and the empty string both
    // give -1.
    const std::pair<const char*, int> cases[] = {
        {"harmonic 5 a", 0},   {"LFOWAVE", 18}, {"Line A Cutoff", 77}, {" Harmonic\t16 B", 68},
        {"Harmonic 17 A", -1}, {"", -1},        {"Detune", 74},        {"line b resonance", 81},
    };
    for (const auto& [name, row] : cases)
        EXPECT_EQ(findParam(name), row) << name;
}

TEST(ParamTable, EveryRoleResolvesToItsOwnRow)
{
    const auto& roles = ids();
    std::set<int> rows;
    for (int role = 0; role < Role::count; ++role)
    {
        ASSERT_GE(roles[role], 0) << role;
        rows.insert(roles[role]);
    }
    // Every role resolves to a valid row, and the distinct rows must number numParams, so every
    // row is named by some role.
    EXPECT_EQ((int)rows.size(), numParams);
    EXPECT_TRUE(missing().isEmpty());

    // Index h holds the row of harmonic h + 1, as the "harmonic 5 a" lookup of row 0 shows.
    const int harmonicsA[] = {47, 8, 66, 4, 0, 14, 3, 6, 65, 63, 46, 39, 52, 51, 53, 34};
    const int harmonicsB[] = {64, 15, 67, 11, 17, 2, 1, 16, 10, 37, 36, 38, 40, 62, 61, 68};
    for (int h = 0; h < 16; ++h)
    {
        EXPECT_EQ(roles[Role::harmonicA + h], harmonicsA[h]);
        EXPECT_EQ(roles[Role::harmonicB + h], harmonicsB[h]);
    }
    const std::pair<int, int> named[] = {
        {Role::octave, 55},      {Role::lfoWave, 18},     {Role::detune, 74},
        {Role::lineBFilter, 79}, {Role::lineACutoff, 77}, {Role::lineBResonance, 81},
        {Role::reverbMix, 71},   {Role::volume, 72},      {Role::resonance, 56}};
    for (const auto& [role, row] : named)
        EXPECT_EQ(roles[role], row) << role;
}

TEST(ParamTable, ValueTexts)
{
    const auto& r = ids();
    struct Case
    {
        int role;
        float value;
        const char* text;
    };
    // Cutoff is one octave per unit around 440 Hz at 5, so 0 gives 440 / 32 = 13.75, shown as "14
    // Hz". Choice values outside the range show the end labels, and the half-way cases pin 0.5 to
    // "Off" and 1.5 to "Band".
    const Case cases[] = {
        {Role::lfoWave, 0.0f, "Sine"},
        {Role::lfoWave, 3.0f, "Triangle"},
        {Role::lfoWave, 6.0f, "Sample & Hold"},
        {Role::lfoWave, 2.5f, "Ramp"},
        {Role::lfoWave, 3.5f, "Pulse"},
        {Role::lfoWave, -1.0f, "Sine"},
        {Role::lfoWave, 9.0f, "Sample & Hold"},
        {Role::octave, 0.0f, "-2"},
        {Role::octave, 2.4f, "-2"},
        {Role::octave, 2.5f, "-1"},
        {Role::octave, 4.22565f, "-1"},
        {Role::octave, 5.0f, "0"},
        {Role::octave, 7.4f, "0"},
        {Role::octave, 7.5f, "+1"},
        {Role::octave, 10.0f, "+1"},
        {Role::octave, 4.9998f, "0"}, // the boundary sits 0.00025 below each quarter
        {Role::octave, 4.9996f, "-1"},
        {Role::detune, 0.0f, "0.0 cents"},
        {Role::detune, 8.0f, "8.0 cents"},
        {Role::detune, 50.0f, "50.0 cents"},
        {Role::lineACutoff, 0.0f, "14 Hz"},
        {Role::lineBCutoff, 5.0f, "440 Hz"},
        {Role::lineACutoff, 6.0f, "880 Hz"},
        {Role::lineAFilter, 0.0f, "Off"},
        {Role::lineBFilter, 1.6f, "Band"},
        {Role::lineAFilter, 4.0f, "Peak"},
        {Role::lineAFilter, 0.5f, "Off"},
        {Role::lineAFilter, 1.5f, "Band"},
        {Role::korusShift, 0.081346f, "0.0813"},
        {Role::vibratoAmount, 0.04f, "0.0400"},
        {Role::ampAttack, -1.0f, "-1.00"},
        {Role::reverbMix, -3.254426f, "-3.25"},
        {Role::harmonicA, 10.0f, "10.00"},
        {Role::volume, 12.5f, "12.50"}, // outside the range: shown, not clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueToText(r[c.role], c.value), juce::String(c.text)) << c.role << " " << c.value;
}

class HostParameters : public ::testing::Test
{
protected:
    VelkProcessor processor;
    juce::RangedAudioParameter& param(int row)
    {
        // The cast is dereferenced without a check, so every listed parameter must be ranged.
        return *dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[row]);
    }
};

TEST_F(HostParameters, ListedInTableOrderWithRangesDefaultsAndSteps)
{
    ASSERT_EQ(processor.getParameters().size(), numParams);
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDef(row);
        auto& p = param(row);
        EXPECT_EQ(p.getParameterID(), juce::String(def.id));
        EXPECT_EQ(p.getName(100), juce::String(def.name));
        EXPECT_FLOAT_EQ(p.getNormalisableRange().start, def.minValue);
        EXPECT_FLOAT_EQ(p.getNormalisableRange().end, def.maxValue);
        // getDefaultValue is normalised, so it is converted back before it is compared with the
        // table default.
        EXPECT_NEAR(p.convertFrom0to1(p.getDefaultValue()), def.defaultValue, 1e-4f) << def.name;
        EXPECT_EQ(p.isDiscrete(), def.isChoice != 0) << def.name;
        if (def.isChoice)
            EXPECT_EQ(p.getNumSteps(), row == 18 ? 7 : 5);
        else
            EXPECT_EQ(p.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << def.name;
    }
}

TEST_F(HostParameters, DetuneSkewPutsEightCentsInTheMiddle)
{
    auto& detune = param(ids()[Role::detune]);
    // With this skew, normalised 0.5 maps to 0.5^(1 / 0.378) ≈ 0.16 of the 50-cent range, which is
    // 8 cents.
    EXPECT_NEAR(detune.getNormalisableRange().skew, 0.3782354f, 1e-6f);
    EXPECT_NEAR(detune.convertFrom0to1(0.5f), 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(detune.convertFrom0to1(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(detune.convertFrom0to1(1.0f), 50.0f);
    for (int row = 0; row < numParams; ++row)
        if (row != ids()[Role::detune])
        {
            EXPECT_FLOAT_EQ(param(row).getNormalisableRange().skew, 1.0f);
        }
}

TEST_F(HostParameters, HostTextsFollowTheRowRules)
{
    auto& octave = param(ids()[Role::octave]);
    EXPECT_EQ(octave.getText(octave.convertTo0to1(7.5f), 0), "+1");
    // A plain number is read as the raw value, not as an octave label.
    EXPECT_NEAR(octave.convertFrom0to1(octave.getValueForText("7.5")), 7.5f, 1e-5f);

    auto& wave = param(ids()[Role::lfoWave]);
    EXPECT_FLOAT_EQ(wave.convertFrom0to1(wave.getValueForText("Sine")), 0.0f);
    EXPECT_FLOAT_EQ(wave.convertFrom0to1(wave.getValueForText("Triangle")), 3.0f);
    EXPECT_EQ(wave.getText(wave.convertTo0to1(3.0f), 0), "Triangle");
    // choice values snap to whole numbers
    wave.setValueNotifyingHost(wave.convertTo0to1(2.6f));
    EXPECT_FLOAT_EQ(processor.rawValues[ids()[Role::lfoWave]]->load(), 3.0f);
}

// Every row: the text of a value, read back through the host parameter, gives
// a value with the same text, as near the first as the text's rounding allows.
TEST_F(HostParameters, TextsReadBackToTheirValues)
{
    const auto& r = ids();
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDef(row);
        auto& p = param(row);
        std::vector<float> values;
        if (def.isChoice)
            for (float v = def.minValue; v <= def.maxValue; v += 1.0f)
                values.push_back(v);
        else
            for (const float at : {0.0f, 0.004f, 0.1f, 0.37f, 0.5f, 0.83f, 0.999f, 1.0f})
                values.push_back(def.minValue + at * (def.maxValue - def.minValue));
        // The default is added so that defaults that fall between the sampled fractions are also
        // read back.
        values.push_back(def.defaultValue);

        for (const float v : values)
        {
            const auto text = p.getText(p.convertTo0to1(v), 0);
            const float back = p.convertFrom0to1(p.getValueForText(text));
            // The text must be stable under read-back even where the value itself moves.
            EXPECT_EQ(valueToText(row, back), text) << def.name << " at " << v;

            float tolerance = 0.0f; // choices come back exactly
            // Each octave text covers a quarter of the 0 to 10 range, so read-back may land up to
            // 2.5 away.
            if (row == r[Role::octave])
                tolerance = 2.5f; // one step a quarter of the range
            else if (row == r[Role::lineACutoff] || row == r[Role::lineBCutoff])
                tolerance = std::log2(1.0f + 0.5f / (440.0f * std::pow(2.0f, v - 5.0f))) + 1e-4f; // whole Hz
            else if (row == r[Role::detune])
                tolerance = 0.05f + 1e-4f;
            else if (!def.isChoice)
                tolerance = (std::abs(def.maxValue - def.minValue) < 0.5f ? 0.00005f : 0.005f) + 1e-5f;
            EXPECT_NEAR(back, v, tolerance) << def.name << " text " << text;
        }
    }
}

TEST(ParamTable, TextsOfChoicesStepsAndUnitsReadAsTheirValues)
{
    const auto& r = ids();
    const struct
    {
        int role;
        const char* text;
        float value;
    } cases[] = {
        {Role::lfoWave, "Triangle", 3.0f},   {Role::lfoWave, " sample & hold ", 6.0f},
        {Role::lfoWave, "2", 2.0f},          {Role::lineAFilter, "Band", 2.0f},
        {Role::lineBFilter, "PEAK", 4.0f},   {Role::octave, "+1", 7.5f},
        {Role::octave, "0", 5.0f},           {Role::octave, "-1", 2.5f},
        {Role::octave, "-2", 0.0f},          {Role::octave, "7.5", 7.5f},
        {Role::detune, "8.0 cents", 8.0f},   {Role::detune, "12", 12.0f},
        {Role::lineACutoff, "880 Hz", 6.0f}, {Role::lineBCutoff, "220hz", 4.0f},
        {Role::lineACutoff, "0 Hz", 0.0f},   {Role::lineACutoff, "6", 6.0f},
        {Role::volume, "2.50", 2.5f},        {Role::reverbMix, "-3.25", -3.25f},
    };
    // Labels are matched without regard to case or surrounding blanks, unit suffixes are optional,
    // and a bare number is the raw value, so "6" for a cutoff is 6 and not 6 Hz.
    for (const auto& c : cases)
        EXPECT_NEAR(textToValue(r[c.role], c.text), c.value, 1e-5f) << c.role << " '" << c.text << "'";
}
