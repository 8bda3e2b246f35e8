#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Velk
{
// One row of the parameter table. Rows 0..73 are the older instrument's
// parameters in bank order (their ids carry the SynthEdit handles); rows 74..81
// are the added ones.
struct ParamDef
{
    const char* id;
    const char* name;
    float minValue;
    float maxValue;
    float defaultValue;
    int isChoice;
};

constexpr int numInheritedParams = 74;
constexpr int numExtraParams = 8;
constexpr int numParams = numInheritedParams + numExtraParams;

extern const ParamDef paramDefs[numInheritedParams];
extern const ParamDef extraDefs[numExtraParams];

// Row i of the one 82-row table.
inline const ParamDef& paramDef(int row)
{
    return row < numInheritedParams ? paramDefs[row] : extraDefs[row - numInheritedParams];
}

extern const char* const lfoWaveNames[7];
extern const char* const lineFilterNames[5];

// Musical roles; the role table maps each to its row.
namespace Role
{
enum : int
{
    harmonicA = 0,  // 0..15: harmonics 1..16 of set A
    harmonicB = 16, // 16..31: harmonics 1..16 of set B
    octave = 32,
    lfoWave,
    lfoRate,
    lfoDelay,
    vibratoRate,
    vibratoAmount,
    lfoToFilter,
    lfoToWave,
    waveAttack,
    waveDecay,
    waveSustain,
    waveRelease,
    waveEnvAmount,
    filterAttack,
    filterDecay,
    filterSustain,
    filterRelease,
    filterEnvAmount,
    cutoff1,
    cutoff2,
    cutoff3,
    resonance,
    shift1,
    shift2,
    ampAttack,
    ampDecay,
    ampSustain,
    ampRelease,
    volume,
    fazorRate,
    fazorFreq,
    fazorWidth,
    fazorMix,
    korusShift,
    korusMix,
    ekoDelay,
    ekoRepeat,
    ekoMix,
    reverbSize,
    reverbWidth,
    reverbDamp,
    reverbMix,
    detune,
    drift,
    lineAFilter,
    lineBFilter,
    lineACutoff,
    lineBCutoff,
    lineAResonance,
    lineBResonance,
    count
};
} // namespace Role

// The role table: the row of each role, -1 where no row matches.
struct ParamIds
{
    int rows[Role::count];
    int operator[](int role) const { return rows[role]; }
};

// Row whose display name matches (ignoring case, blanks and tabs), or -1.
int findParam(const juce::String& name);

// Built on first use, thread-safe; read-only afterwards.
const ParamIds& ids();

// Names that no row matched while building the role table.
juce::StringArray& missing();

// The Octave step 0..3 ("-2" .. "+1") of a plain Octave value; a value that is
// not a number counts as 0.
int octaveStep(float octave);

// The line filter type 0 Off .. 4 Peak of a plain value: the nearest, halves to even.
int lineFilterType(float value);

// The text a host shows for a plain value of a row.
juce::String valueToText(int row, float value);

// The plain value of a row's text, the inverse of valueToText within its
// rounding: choice names (any case), the Octave steps, "cents" and "Hz" forms.
// Any other text is read as a plain number.
float textToValue(int row, const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace Velk
