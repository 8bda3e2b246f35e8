/*
 * Moves each part of a patch into ranges that suit a character. keepWithin is the step they share:
 * a value already in range is kept, and one outside gets a single uniform draw. Because of this,
 * how many draws a call makes depends on the donor values. Range tables have one row per
 * character, with an empty row for Any. buildCharacter clears the added parameters with
 * resetAdded, then may draw detune, drift and a line peak.
 */
#include "randomise/Shaping.h"

#include "core/Params.h"
#include "randomise/Values.h"

#include <cmath>

namespace Velk::Randomise
{
namespace
{
struct Range
{
    float lo, hi;
};

// Per-character rows; index 0 (Any) is never read.
const Range* rowFor(const Range (&table)[7][5], Character c)
{
    // Any and anything outside 1..6 yield no row, which the callers treat as leave alone.
    const int i = (int)c;
    return i >= 1 && i <= 6 ? table[i] : nullptr;
}

void keepAll(std::vector<float>& values, int firstRole, const Range* row, int count, Dice& dice)
{
    if (row == nullptr)
        return;
    // row[i] bounds role firstRole + i.
    for (int i = 0; i < count; ++i)
        keepWithin(values, firstRole + i, row[i].lo, row[i].hi, dice);
}

// The lfoWave value this file treats as Sample & Hold.
constexpr int sampleAndHold = 6;
} // namespace

void keepWithin(std::vector<float>& values, int role, float lo, float hi, Dice& dice)
{
    if (ids()[role] < 0)
        return;
    const float v = roleValue(values, role);
    // Bounds are inclusive: with 2..7 a value of 7 stays, while 7.2 is redrawn in [2, 7).
    if (lo <= v && v <= hi)
        return;
    setRole(values, role, dice.uniform(lo, hi));
}

void shapeWaveEnv(std::vector<float>& values, Character c, Dice& dice)
{
    // Attack, Decay, Sustain, Release, Amount.
    static const Range table[7][5] = {{},
                                      {{2, 6.5f}, {5, 8.5f}, {2, 8}, {4, 8}, {2, 8}},
                                      {{-1, 0.5f}, {3.5f, 7}, {0, 4}, {2, 6}, {4, 9}},
                                      {{-1, 0}, {3.5f, 7.5f}, {0, 2}, {3, 7}, {6, 10}},
                                      {{-1, 0.5f}, {2.5f, 6}, {0, 4}, {1, 4}, {3, 8}},
                                      {{-1, 3}, {3, 7}, {2, 7}, {2, 5}, {2, 8}},
                                      {{4, 8}, {6, 9}, {2, 8}, {5, 8.5f}, {6, 10}}};
    keepAll(values, Role::waveAttack, rowFor(table, c), 5, dice);
}

void shapeFilter(std::vector<float>& values, Character c, Dice& dice)
{
    using namespace Role;
    // Keys, Lead and Any keep the donor's filter apart from the checks below.
    switch (c)
    {
    case Character::Pad:
    case Character::Morph:
        keepWithin(values, filterAttack, 2, 7, dice);
        break;
    case Character::Bell:
        keepWithin(values, cutoff1, 5, 10, dice);
        keepWithin(values, resonance, 0, 4, dice);
        break;
    case Character::Bass:
        keepWithin(values, cutoff1, 0.5f, 4.5f, dice);
        keepWithin(values, filterEnvAmount, 2, 7, dice);
        keepWithin(values, filterAttack, -1, 1, dice);
        keepWithin(values, filterDecay, 3, 6.5f, dice);
        break;
    case Character::Any:
    case Character::Keys:
    case Character::Lead:
        break;
    }
    // A filter that stays shut gives silence.
    if (roleValue(values, filterEnvAmount) * 0.5f + roleValue(values, cutoff1) < 3.0f)
        setRole(values, cutoff1, dice.uniform(3, 6));
    keepWithin(values, shift1, 0, 7, dice);
    keepWithin(values, shift2, 0, 7, dice);
}

void shapeAmp(std::vector<float>& values, Character c, Dice& dice)
{
    // Attack, Decay, Sustain, Release, Octave (a bass has its own octave rule).
    static const Range table[7][5] = {{},
                                      {{3, 6.5f}, {5, 9}, {6, 10}, {5.5f, 8}, {3, 10}},
                                      {{-1, 0.8f}, {4, 7.5f}, {2, 7.5f}, {3, 6}, {5, 10}},
                                      {{-1, 0.3f}, {5, 8.5f}, {0, 2}, {5, 8}, {5, 10}},
                                      {{-1, 0.5f}, {3, 7}, {4, 10}, {1, 3.5f}, {0, 0}},
                                      {{-1, 2}, {4, 8}, {6, 10}, {2, 5}, {5, 10}},
                                      {{2, 6}, {5, 9}, {6, 10}, {5.5f, 8.5f}, {3, 10}}};
    const Range* row = rowFor(table, c);
    if (row == nullptr)
        return;
    // Four columns for attack to release; the fifth, Octave, is handled apart.
    keepAll(values, Role::ampAttack, row, 4, dice);
    if (c != Character::Bass)
    {
        keepWithin(values, Role::octave, row[4].lo, row[4].hi, dice);
        return;
    }
    // A bass sits one or two octaves down.
    if (octaveStep(roleValue(values, Role::octave)) < 2)
        return;
    setRole(values, Role::octave, dice.chance(0.6f) ? 3.75f : 1.25f);
}

void shapeModulation(std::vector<float>& values, Character c, const Options& options, Dice& dice)
{
    using namespace Role;
    // Bass vibrato is held close to zero and Lead vibrato is kept small but present.
    if (c == Character::Bass)
        keepWithin(values, vibratoAmount, 0, 0.01f, dice);
    else if (c == Character::Lead)
        keepWithin(values, vibratoAmount, 0.01f, 0.03f, dice);
    else if (c == Character::Morph && dice.chance(0.5f))
    {
        keepWithin(values, lfoToWave, 3, 8, dice);
        keepWithin(values, lfoRate, -8, -3, dice);
        static const float smoothWaves[3] = {0, 2, 3}; // Sine, Ramp, Triangle
        setRole(values, lfoWave, smoothWaves[dice.below(3)]);
    }

    // originalOnly turns Sample & Hold into one of waves 0 to 4. Otherwise a 6% draw sets it,
    // which can override the smooth wave just chosen for Morph.
    if (options.originalOnly)
    {
        if (std::nearbyint(roleValue(values, lfoWave)) == (float)sampleAndHold)
            setRole(values, lfoWave, (float)dice.below(5)); // Sine to Pulse
    }
    else if (dice.chance(0.06f))
        setRole(values, lfoWave, (float)sampleAndHold);
}

void shapeEffects(std::vector<float>& values, Character c, Dice& dice)
{
    using namespace Role;
    if (c == Character::Pad || c == Character::Morph)
        keepWithin(values, reverbMix, -3.5f, -1, dice);
    else if (c == Character::Bass)
    {
        keepWithin(values, reverbMix, -5, -3.5f, dice);
        keepWithin(values, ekoMix, 0, 1, dice);
        keepWithin(values, korusMix, 0, 2, dice);
    }
    // Applies to every character, Any included.
    keepWithin(values, ekoRepeat, -8, 8, dice);
}

void resetAdded(std::vector<float>& values)
{
    using namespace Role;
    for (int role :
         {detune, drift, lineAFilter, lineACutoff, lineAResonance, lineBFilter, lineBCutoff, lineBResonance})
        resetRole(values, role);
}

void buildCharacter(std::vector<float>& values, Character c, const Options& options, Dice& dice)
{
    using namespace Role;
    // Cleared first, so only this call's draws survive; with originalOnly nothing is drawn at all.
    resetAdded(values);
    if (options.originalOnly)
        return;

    struct Extras
    {
        float detuneChance, lo, hi, driftChance;
    };
    // Rows follow Character order: detune chance, detune range, drift chance. Pad, for example,
    // gets detune 4..14 with chance 0.7 and drift with chance 0.6.
    static const Extras table[7] = {{0.3f, 2, 8, 0.3f},  {0.7f, 4, 14, 0.6f},  {0.3f, 2, 8, 0.3f},
                                    {0.2f, 1, 4, 0.15f}, {0.25f, 2, 8, 0.15f}, {0.5f, 4, 16, 0.3f},
                                    {0.5f, 3, 12, 0.6f}};
    const auto& e = table[(unsigned)c < 7u ? (size_t)c : 0];
    if (dice.chance(e.detuneChance))
        setRole(values, detune, dice.uniform(e.lo, e.hi));
    if (dice.chance(e.driftChance))
        setRole(values, drift, dice.uniform(1, 5));
    // A line peak is added in one call out of four, with one draw to pick the line.
    if (dice.chance(0.25f))
    {
        // One line gets a peak; the other stays off.
        const int line = dice.below(2);
        setRole(values, lineAFilter + line, 4); // Peak
        setRole(values, lineACutoff + line, dice.uniform(6, 9));
        setRole(values, lineAResonance + line, dice.uniform(3, 8));
    }
}
} // namespace Velk::Randomise
