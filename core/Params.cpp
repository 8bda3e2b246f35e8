/*
 * Holds the 82-row parameter table as two arrays and maps each musical role to its row by looking
 * up display names. It also converts plain values to and from the text a host shows. ids() builds
 * the role table once through findParam and records unmatched names in missing(). valueToText and
 * textToValue consult that table to pick a format for each role, and createLayout wires both into
 * every parameter of the value tree layout. Rows are reached through paramDef, which hides the
 * split between inherited and extra rows.
 */
#include "core/Params.h"

#include "core/FiniteParameter.h"
#include "core/Units.h"

#include <cmath>
#include <cstring>

namespace Velk
{
// Rows are in table order, not role order; the role table finds them by name. Each row gives id,
// display name, minimum, maximum, default and choice flag. Only LFO Wave is a choice here, and its
// 0..6 range gives one step per wave name.
const ParamDef paramDefs[numInheritedParams] = {
    {"p000004FC", "Harmonic 5 A", 0.0f, 10.0f, 0.02335f, 0},
    {"p0000063F", "Harmonic 7 B", 0.0f, 10.0f, 0.0f, 0},
    {"p00004DDF", "Harmonic 6 B", 0.0f, 10.0f, 0.92945f, 0},
    {"p0000708A", "Harmonic 7 A", 0.0f, 10.0f, 0.07995f, 0},
    {"p00002B32", "Harmonic 4 A", 0.0f, 10.0f, 0.3269f, 0},
    {"p00007368", "Eko Delay", 0.0f, 1.0f, 0.55f, 0},
    {"p000036EC", "Harmonic 8 A", 0.0f, 10.0f, 0.02665f, 0},
    {"p000030F1", "Filter Shift 1", 0.0f, 10.0f, 1.838849f, 0},
    {"p000002A5", "Harmonic 2 A", 0.0f, 10.0f, 6.162447f, 0},
    {"p00006EE4", "Eko Mix", 0.0f, 5.0f, 1.738974f, 0},
    {"p00003C0D", "Harmonic 9 B", 0.0f, 10.0f, 0.05f, 0},
    {"p00007805", "Harmonic 4 B", 0.0f, 10.0f, 4.860948f, 0},
    {"p000046B2", "Filter Shift 2", 0.0f, 10.0f, 3.518048f, 0},
    {"p00000DBC", "Eko Repeat", -10.0f, 10.0f, 6.053294f, 0},
    {"p00002389", "Harmonic 6 A", 0.0f, 10.0f, 0.02665f, 0},
    {"p000002FD", "Harmonic 2 B", 0.0f, 10.0f, 6.024096f, 0},
    {"p00004BB8", "Harmonic 8 B", 0.0f, 10.0f, 0.0f, 0},
    {"p00004615", "Harmonic 5 B", 0.0f, 10.0f, 1.89215f, 0},
    {"p00000001", "LFO Wave", 0.0f, 6.0f, 0.0f, 1},
    {"p000057E8", "Filter Cutoff 2", 0.0f, 10.0f, 5.1881f, 0},
    {"p000039BE", "Filter Env Decay", 0.0f, 10.0f, 6.679696f, 0},
    {"p000041A9", "Filter Env Attack", 0.0f, 10.0f, 3.944198f, 0},
    {"p000002E1", "Filter Env Release", 0.0f, 10.0f, 4.300001f, 0},
    {"p00004882", "Filter Env Sustain", 0.0f, 10.0f, 4.574397f, 0},
    {"p0000612D", "LFO to Wave", 0.0f, 10.0f, 5.3767f, 0},
    {"p000065D3", "LFO to Filter", 0.0f, 10.0f, 2.585049f, 0},
    {"p00006E66", "Amp Attack", -1.0f, 10.0f, 2.404442f, 0},
    {"p00007684", "Wave Env Sustain", 0.0f, 10.0f, 3.324648f, 0},
    {"p000034A6", "Wave Env Attack", -1.0f, 10.0f, -0.662742f, 0},
    {"p000024CA", "Wave Env Release", 0.0f, 10.0f, 4.067547f, 0},
    {"p00004DB1", "Wave Env Decay", 0.0f, 10.0f, 8.106094f, 0},
    {"p000052F4", "Amp Sustain", 0.0f, 10.0f, 2.585301f, 0},
    {"p000051F8", "Fazor Width", 1.0f, 5.0f, 1.67965f, 0},
    {"p00007917", "Korus Mix", 0.0f, 10.0f, 1.785549f, 0},
    {"p000074B9", "Harmonic 16 A", 0.0f, 10.0f, 0.12995f, 0},
    {"p00001FB3", "Korus Shift", 0.0f, 0.1f, 0.081346f, 0},
    {"p00005825", "Harmonic 11 B", 0.0f, 10.0f, 0.0533f, 0},
    {"p00000C13", "Harmonic 10 B", 0.0f, 10.0f, 0.0f, 0},
    {"p00005684", "Harmonic 12 B", 0.0f, 10.0f, 0.07665f, 0},
    {"p00001E79", "Harmonic 12 A", 0.0f, 10.0f, 0.186551f, 0},
    {"p00000BEF", "Harmonic 13 B", 0.0f, 10.0f, 0.07005f, 0},
    {"p000044E6", "LFO Delay", 0.0f, 30.0f, 5.290352f, 0},
    {"p000004D7", "LFO Rate", -10.0f, 5.0f, -0.974865f, 0},
    {"p00006EF9", "Fazor Rate", -10.0f, 5.0f, -5.772908f, 0},
    {"p00001A42", "Fazor Freq", 0.0f, 8.0f, 4.972563f, 0},
    {"p00003123", "Wave Env Amount", 0.0f, 10.0f, 5.330198f, 0},
    {"p00004906", "Harmonic 11 A", 0.0f, 10.0f, 0.0f, 0},
    {"p00002B64", "Harmonic 1 A", 0.0f, 10.0f, 8.587547f, 0},
    {"p000034B0", "Fazor Mix", 0.0f, 10.0f, 3.757648f, 0},
    {"p000031F8", "Reverb Size", 0.0f, 10.0f, 7.726896f, 0},
    {"p00003701", "Reverb Width", 0.0f, 10.0f, 9.680201f, 0},
    {"p0000192D", "Harmonic 14 A", 0.0f, 10.0f, 0.02665f, 0},
    {"p00007085", "Harmonic 13 A", 0.0f, 10.0f, 0.1066f, 0},
    {"p00004445", "Harmonic 15 A", 0.0f, 10.0f, 0.02335f, 0},
    {"p00001CD9", "Amp Decay", 0.0f, 10.0f, 7.513947f, 0},
    {"p00004AE1", "Octave", 0.0f, 10.0f, 4.22565f, 0},
    {"p00007C9A", "Filter Resonance", 0.0f, 9.8f, 0.496223f, 0},
    {"p00000A26", "Vibrato Amount", 0.0f, 0.04f, 0.018868f, 0},
    {"p000057C8", "Filter Cutoff 1", 0.0f, 10.0f, 1.892149f, 0},
    {"p000072F3", "Filter Cutoff 3", 0.0f, 10.0f, 4.698948f, 0},
    {"p00000943", "Amp Release", 0.0f, 10.0f, 5.671096f, 0},
    {"p0000391D", "Harmonic 15 B", 0.0f, 10.0f, 0.0f, 0},
    {"p00005818", "Harmonic 14 B", 0.0f, 10.0f, 0.106599f, 0},
    {"p000049B3", "Harmonic 10 A", 0.0f, 10.0f, 0.17665f, 0},
    {"p00003017", "Harmonic 1 B", 0.0f, 10.0f, 5.019551f, 0},
    {"p00003CD8", "Harmonic 9 A", 0.0f, 10.0f, 0.0f, 0},
    {"p0000564C", "Harmonic 3 A", 0.0f, 10.0f, 1.587798f, 0},
    {"p00003245", "Harmonic 3 B", 0.0f, 10.0f, 3.981999f, 0},
    {"p000051F0", "Harmonic 16 B", 0.0f, 10.0f, 0.05f, 0},
    {"p000065D4", "Filter Env Amount", 0.0f, 10.0f, 10.0f, 0},
    {"p00002179", "Reverb Damp", 0.0f, 10.0f, 5.233254f, 0},
    {"p00003BDB", "Reverb Mix", -5.0f, 0.0f, -3.254426f, 0},
    {"p0000659E", "Volume", 0.0f, 10.0f, 2.200749f, 0},
    {"p00006198", "Vibrato Rate", -4.0f, -1.0f, -1.943246f, 0},
};

// These become rows 74..81 through paramDef. The two filter-type rows are choices over 0..4, one
// step per entry of lineFilterNames.
const ParamDef extraDefs[numExtraParams] = {
    {"xDetune", "Detune", 0.0f, 50.0f, 0.0f, 0},
    {"xDrift", "Drift", 0.0f, 10.0f, 0.0f, 0},
    {"xPreAType", "Line A Filter", 0.0f, 4.0f, 0.0f, 1},
    {"xPreACut", "Line A Cutoff", 0.0f, 10.0f, 6.0f, 0},
    {"xPreARes", "Line A Resonance", 0.0f, 10.0f, 3.0f, 0},
    {"xPreBType", "Line B Filter", 0.0f, 4.0f, 0.0f, 1},
    {"xPreBCut", "Line B Cutoff", 0.0f, 10.0f, 6.0f, 0},
    {"xPreBRes", "Line B Resonance", 0.0f, 10.0f, 3.0f, 0},
};

// Indexed by the rounded LFO Wave value; its seven entries match that row's 0..6 range.
const char* const lfoWaveNames[7] = {"Sine",  "Saw",         "Ramp",         "Triangle",
                                     "Pulse", "White Noise", "Sample & Hold"};
const char* const lineFilterNames[5] = {"Off", "Low", "Band", "High", "Peak"};

namespace
{
// Comparison key for names: lower case with spaces and tabs removed, so "filter cutoff 1" and
// "FilterCutoff1" match.
juce::String normalised(const juce::String& s)
{
    return s.toLowerCase().removeCharacters(" \t");
}

ParamIds build()
{
    ParamIds table{};
    // Stores the role's row, or -1 when no row matches. An unmatched name is recorded in missing()
    // only once, however often it is looked up.
    auto lookUp = [&table](int role, const juce::String& name)
    {
        const int row = findParam(name);
        table.rows[role] = row;
        if (row < 0)
            missing().addIfNotAlreadyThere(name);
    };

    // Roles harmonicA..harmonicA+15 and harmonicB..harmonicB+15 take the names "Harmonic 1 A"
    // through "Harmonic 16 B".
    for (int h = 0; h < 16; ++h)
    {
        lookUp(Role::harmonicA + h, "Harmonic " + juce::String(h + 1) + " A");
        lookUp(Role::harmonicB + h, "Harmonic " + juce::String(h + 1) + " B");
    }

    // Listed in the Role enum's order from octave to drift, with entry i filling role octave + i.
    // Reordering either list silently pairs roles with the wrong rows.
    static const char* const named[] = {"Octave",
                                        "LFO Wave",
                                        "LFO Rate",
                                        "LFO Delay",
                                        "Vibrato Rate",
                                        "Vibrato Amount",
                                        "LFO to Filter",
                                        "LFO to Wave",
                                        "Wave Env Attack",
                                        "Wave Env Decay",
                                        "Wave Env Sustain",
                                        "Wave Env Release",
                                        "Wave Env Amount",
                                        "Filter Env Attack",
                                        "Filter Env Decay",
                                        "Filter Env Sustain",
                                        "Filter Env Release",
                                        "Filter Env Amount",
                                        "Filter Cutoff 1",
                                        "Filter Cutoff 2",
                                        "Filter Cutoff 3",
                                        "Filter Resonance",
                                        "Filter Shift 1",
                                        "Filter Shift 2",
                                        "Amp Attack",
                                        "Amp Decay",
                                        "Amp Sustain",
                                        "Amp Release",
                                        "Volume",
                                        "Fazor Rate",
                                        "Fazor Freq",
                                        "Fazor Width",
                                        "Fazor Mix",
                                        "Korus Shift",
                                        "Korus Mix",
                                        "Eko Delay",
                                        "Eko Repeat",
                                        "Eko Mix",
                                        "Reverb Size",
                                        "Reverb Width",
                                        "Reverb Damp",
                                        "Reverb Mix",
                                        "Detune",
                                        "Drift"};
    // This checks the count only, not the order.
    static_assert(sizeof(named) / sizeof(named[0]) == Role::lineAFilter - Role::octave, "named roles");
    for (int i = 0; i < Role::lineAFilter - Role::octave; ++i)
        lookUp(Role::octave + i, named[i]);

    // For each kind the roles run A then B (lineAFilter, lineBFilter, ...), so adding line to the
    // A role gives the B role.
    const char* const lines[] = {"Line A ", "Line B "};
    for (int line = 0; line < 2; ++line)
    {
        lookUp(Role::lineAFilter + line, juce::String(lines[line]) + "Filter");
        lookUp(Role::lineACutoff + line, juce::String(lines[line]) + "Cutoff");
        lookUp(Role::lineAResonance + line, juce::String(lines[line]) + "Resonance");
    }
    return table;
}

// Round halves to even, then clamp to 0..last.
int nameIndex(float v, int last)
{
    const float r = std::nearbyint(v); // default rounding mode: halves to even
    // NaN and negatives both fail this test and give 0. Otherwise 9.0 with last 6 gives 6, 2.5
    // gives 2 and 3.5 gives 4.
    if (!(r >= 0.0f))
        return 0;
    return r > (float)last ? last : (int)r;
}

} // namespace

int octaveStep(float octave)
{
    // Splits 0..10 into four quarters. The small bias keeps a boundary value such as 2.5 in the
    // upper step despite float error. For example, 4.22565 gives floor(1.69) = 1 and 7.5 gives 3.
    const float q = std::floor(octave * 4.0f / 10.0f + 0.0001f);
    if (q >= 3.0f)
        return 3;
    // NaN fails both comparisons and gives 0, as do negative values.
    return q >= 1.0f ? static_cast<int>(q) : 0;
}

int lineFilterType(float value)
{
    // Nearest integer clamped to 0..4, so 5.7 gives 4 and -1 gives 0.
    return juce::jlimit(0, 4, juce::roundToInt(value));
}

juce::StringArray& missing()
{
    // Function-local static, so names accumulate for the life of the process.
    static juce::StringArray names;
    return names;
}

int findParam(const juce::String& name)
{
    const auto wanted = normalised(name);
    // Linear scan of all rows that normalises each name on every call; the first match wins.
    for (int row = 0; row < numParams; ++row)
        if (normalised(paramDef(row).name) == wanted)
            return row;
    return -1;
}

const ParamIds& ids()
{
    // Initialised on the first call; the language runs that initialisation once even when callers
    // race.
    static const ParamIds table = build();
    return table;
}

juce::String valueToText(int row, float v)
{
    const auto& roles = ids();
    // A role with no row holds -1, which no valid row equals, so that check simply falls through.
    if (row == roles[Role::lfoWave])
        return lfoWaveNames[nameIndex(v, 6)];
    if (row == roles[Role::octave])
    {
        // Steps 0..3 show as -2, -1, 0 and +1.
        const int n = octaveStep(v);
        if (n < 2)
            return "-" + juce::String(2 - n);
        return n == 2 ? "0" : "+1";
    }
    if (row == roles[Role::detune])
        return juce::String(v, 1) + " cents";
    if (row == roles[Role::lineAFilter] || row == roles[Role::lineBFilter])
        return lineFilterNames[nameIndex(v, 4)];
    if (row == roles[Role::lineACutoff] || row == roles[Role::lineBCutoff])
    {
        const float f = pitchHz(v);
        // Values at or above 1e15 also take this branch and print unrounded.
        if (!(f < 1.0e15f)) // no whole number to round to: infinity or NaN
            return juce::String(f) + " Hz";
        // Whole hertz, so 440.4 shows as "440 Hz".
        return juce::String((long long)std::llround(f)) + " Hz";
    }
    const auto& def = paramDef(row);
    // Rows spanning under 0.5 get four decimals, such as Korus Shift (0..0.1) and Vibrato Amount
    // (0..0.04); all others get two.
    const int decimals = std::abs(def.maxValue - def.minValue) < 0.5f ? 4 : 2;
    return juce::String(v, decimals);
}

namespace
{
int nameIndexOf(const juce::String& text, const char* const* names, int count)
{
    // Matches the whole text, ignoring case; -1 when no name matches.
    for (int k = 0; k < count; ++k)
        if (text.equalsIgnoreCase(names[k]))
            return k;
    return -1;
}

// The text without a trailing unit (any case), or empty when it has none.
juce::String withoutUnit(const juce::String& text, const char* unit)
{
    // "440 hz" gives "440". Text that is only the unit gives empty, which callers treat as having
    // no unit.
    return text.endsWithIgnoreCase(unit) ? text.dropLastCharacters((int)std::strlen(unit)).trim()
                                         : juce::String();
}
} // namespace

float textToValue(int row, const juce::String& text)
{
    const auto& roles = ids();
    const auto t = text.trim();
    if (row == roles[Role::lfoWave] || row == roles[Role::lineAFilter] || row == roles[Role::lineBFilter])
    {
        // Text that is no choice name falls through to the plain-number read at the end, so "3"
        // also gives index 3.
        const int k = row == roles[Role::lfoWave] ? nameIndexOf(t, lfoWaveNames, 7)
                                                  : nameIndexOf(t, lineFilterNames, 5);
        if (k >= 0)
            return (float)k;
    }
    if (row == roles[Role::octave])
    {
        // A step stands for the lower end of its quarter of the range.
        static const char* const steps[] = {"-2", "-1", "0", "+1"};
        for (int k = 0; k < 4; ++k)
            if (t == steps[k])
                return 2.5f * (float)k;
    }
    if (row == roles[Role::detune])
        if (const auto cents = withoutUnit(t, "cents"); cents.isNotEmpty())
            return cents.getFloatValue();
    if (row == roles[Role::lineACutoff] || row == roles[Role::lineBCutoff])
        if (const auto hz = withoutUnit(t, "Hz"); hz.isNotEmpty())
        {
            const float f = hz.getFloatValue();
            // Zero or negative hertz has no pitch to convert, so it yields the row's minimum.
            return f > 0.0f ? pitchOfHz(f) : paramDef(row).minValue;
        }
    // Any other text, including a cutoff without "Hz", is read as a plain number.
    return t.getFloatValue();
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const int detuneRow = ids()[Role::detune];
    for (int row = 0; row < numParams; ++row)
    {
        const auto& def = paramDef(row);
        // Choice rows snap to whole steps; all other rows are continuous.
        juce::NormalisableRange<float> range(def.minValue, def.maxValue, def.isChoice ? 1.0f : 0.0f);
        if (row == detuneRow)
            range.skew = std::log(0.5f) / std::log((8.0f - def.minValue) / (def.maxValue - def.minValue));

        auto attributes =
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction([row](float value, int) { return valueToText(row, value); })
                .withValueFromStringFunction([row](const juce::String& text)
                                             { return textToValue(row, text); });
        // The table's id string with version hint 1.
        const juce::ParameterID id{def.id, 1};
        layout.add(std::make_unique<FiniteParameter>(id, def.name, range, def.defaultValue, attributes,
                                                     def.isChoice != 0));
    }
    return layout;
}
} // namespace Velk
