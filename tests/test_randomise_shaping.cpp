/*
 * Checks the shaping steps that generation runs on a candidate. keepWithin redraws a value only
 * when it lies outside inclusive bounds, and the six shape steps, run in order on one Dice, pull a
 * scrambled patch into its character's ranges. The checks cover repeatability, the per-character
 * ranges, the cases where no draw is spent, what originalOnly keeps at its defaults, and how often
 * detune, drift, Sample & Hold and line filters occur.
 */
#include "RandomiseFixtures.h"
#include "randomise/Shaping.h"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

namespace
{
const Character characters[] = {Character::Any,  Character::Pad,  Character::Keys, Character::Bell,
                                Character::Bass, Character::Lead, Character::Morph};

// All six shaping steps, as generation runs them.
void shapeAll(std::vector<float>& v, Character c, const Options& o, Dice& dice)
{
    // All steps share one Dice, so each step's draws follow the previous one's, and reordering the
    // calls would change every result.
    shapeWaveEnv(v, c, dice);
    shapeFilter(v, c, dice);
    shapeAmp(v, c, dice);
    shapeModulation(v, c, o, dice);
    shapeEffects(v, c, dice);
    buildCharacter(v, c, o, dice);
}
} // namespace

// Values at or inside the bounds stay and spend no draw, as sameState against the untouched
// generator shows. Out-of-range values are redrawn into the inclusive range on each of 100 tries.
TEST(RandomiseShaping, KeepWithinLeavesFittingValuesAndRedrawsOthers)
{
    auto random = seeded(3);
    auto untouched = seeded(3);
    Dice dice(random);
    auto v = defaults();
    set(v, Role::waveSustain, 2.0f);
    keepWithin(v, Role::waveSustain, 0, 2, dice); // at the bound: stays
    EXPECT_EQ(at(v, Role::waveSustain), 2.0f);
    set(v, Role::ampAttack, -1.0f);
    keepWithin(v, Role::ampAttack, -1, 0.8f, dice);
    EXPECT_EQ(at(v, Role::ampAttack), -1.0f);
    EXPECT_TRUE(sameState(random, untouched)) << "no draw for a value that fits";

    for (int i = 0; i < 100; ++i)
    {
        set(v, Role::waveSustain, 5.0f);
        keepWithin(v, Role::waveSustain, 0, 2, dice);
        EXPECT_TRUE(at(v, Role::waveSustain) >= 0.0f && at(v, Role::waveSustain) <= 2.0f);
    }
}

// Bounds are inclusive. The wave columns cover the five roles from waveAttack and the amp columns
// the four from ampAttack. Any has no row because it leaves these parts alone.
TEST(RandomiseShaping, ShapedPartsLieInTheCharactersRanges)
{
    // Wave envelope and amp ranges by character (Attack, Decay, Sustain, Release).
    const struct
    {
        Character c;
        float wave[5][2], amp[4][2], octaveLo, octaveHi, reverbLo, reverbHi;
    } rows[] = {
        {Character::Pad,
         {{2, 6.5f}, {5, 8.5f}, {2, 8}, {4, 8}, {2, 8}},
         {{3, 6.5f}, {5, 9}, {6, 10}, {5.5f, 8}},
         3,
         10,
         -3.5f,
         -1},
        {Character::Keys,
         {{-1, 0.5f}, {3.5f, 7}, {0, 4}, {2, 6}, {4, 9}},
         {{-1, 0.8f}, {4, 7.5f}, {2, 7.5f}, {3, 6}},
         5,
         10,
         -5,
         0},
        {Character::Bell,
         {{-1, 0}, {3.5f, 7.5f}, {0, 2}, {3, 7}, {6, 10}},
         {{-1, 0.3f}, {5, 8.5f}, {0, 2}, {5, 8}},
         5,
         10,
         -5,
         0},
        {Character::Bass,
         {{-1, 0.5f}, {2.5f, 6}, {0, 4}, {1, 4}, {3, 8}},
         {{-1, 0.5f}, {3, 7}, {4, 10}, {1, 3.5f}},
         0,
         4.9998f,
         -5,
         -3.5f},
        {Character::Lead,
         {{-1, 3}, {3, 7}, {2, 7}, {2, 5}, {2, 8}},
         {{-1, 2}, {4, 8}, {6, 10}, {2, 5}},
         5,
         10,
         -5,
         0},
        {Character::Morph,
         {{4, 8}, {6, 9}, {2, 8}, {5, 8.5f}, {6, 10}},
         {{2, 6}, {5, 9}, {6, 10}, {5.5f, 8.5f}},
         3,
         10,
         -3.5f,
         -1},
    };
    for (const auto& row : rows)
        for (juce::int64 seed = 1; seed <= 40; ++seed)
        {
            auto random = seeded(seed);
            auto again = seeded(seed);
            Dice dice(random), dice2(again);
            // scrambled draws from the same generator that dice wraps, so the repeat run must call
            // scrambled(again) too to stay in step.
            auto v = scrambled(random);
            auto w = v;
            shapeAll(v, row.c, {}, dice);
            (void)scrambled(again);
            shapeAll(w, row.c, {}, dice2);
            ASSERT_EQ(v, w) << "same seed, same shape";
            ASSERT_TRUE(inRange(v));
            for (int i = 0; i < 5; ++i)
            {
                const float x = at(v, Role::waveAttack + i);
                EXPECT_TRUE(x >= row.wave[i][0] && x <= row.wave[i][1])
                    << (int)row.c << " wave " << i << " " << x;
            }
            for (int i = 0; i < 4; ++i)
            {
                const float x = at(v, Role::ampAttack + i);
                EXPECT_TRUE(x >= row.amp[i][0] && x <= row.amp[i][1])
                    << (int)row.c << " amp " << i << " " << x;
            }
            const float octave = at(v, Role::octave), reverb = at(v, Role::reverbMix);
            EXPECT_TRUE(octave >= row.octaveLo && octave <= row.octaveHi) << (int)row.c << " " << octave;
            // Reverb is checked only where the upper bound is negative, which is Pad, Bass and
            // Morph.
            if (row.reverbHi < 0)
            {
                EXPECT_TRUE(reverb >= row.reverbLo && reverb <= row.reverbHi) << (int)row.c << " " << reverb;
            }
            // Half the envelope amount plus cutoff1 must reach 3. For example, an amount of 4 with
            // cutoff 1 gives exactly 3 and counts as open enough.
            EXPECT_GE(at(v, Role::filterEnvAmount) * 0.5f + at(v, Role::cutoff1), 3.0f);
            EXPECT_LE(at(v, Role::shift1), 7.0f);
            EXPECT_LE(at(v, Role::shift2), 7.0f);
            EXPECT_LE(std::abs(at(v, Role::ekoRepeat)), 8.0f);
            if (row.c == Character::Bass)
            {
                // A bass ends at octave 1.25 or 3.75, or at any octave whose octaveStep is below
                // 2.
                EXPECT_TRUE(octave == 1.25f || octave == 3.75f || octaveStep(octave) < 2);
                EXPECT_LE(at(v, Role::vibratoAmount), 0.01f);
                EXPECT_LE(at(v, Role::ekoMix), 1.0f);
                EXPECT_LE(at(v, Role::korusMix), 2.0f);
                EXPECT_TRUE(at(v, Role::cutoff1) >= 0.5f && at(v, Role::cutoff1) <= 6.0f);
            }
            if (row.c == Character::Lead)
            {
                EXPECT_GE(at(v, Role::vibratoAmount), 0.01f);
            }
            if (row.c == Character::Bell)
            {
                EXPECT_LE(at(v, Role::resonance), 4.0f);
            }
        }
}

TEST(RandomiseShaping, EdgeCases)
{
    // A pad already in its ranges passes the amp step unchanged and without a draw.
    {
        // Every amp value and the octave already sit inside the Pad ranges, so shapeAmp has
        // nothing to redraw.
        auto v = defaults();
        for (auto [role, x] : {std::pair{Role::ampAttack, 4.0f},
                               {Role::ampDecay, 6.0f},
                               {Role::ampSustain, 8.0f},
                               {Role::ampRelease, 6.0f},
                               {Role::octave, 5.0f}})
            set(v, role, x);
        const auto before = v;
        auto random = seeded(1);
        auto untouched = seeded(1);
        Dice dice(random);
        shapeAmp(v, Character::Pad, dice);
        EXPECT_EQ(v, before);
        EXPECT_TRUE(sameState(random, untouched));
    }
    // A bass at octave 0 drops one or two octaves; at -1 it stays.
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        auto random = seeded(seed);
        Dice dice(random);
        auto v = defaults();
        set(v, Role::octave, 6.25f);
        shapeAmp(v, Character::Bass, dice);
        EXPECT_TRUE(at(v, Role::octave) == 1.25f || at(v, Role::octave) == 3.75f);
        set(v, Role::octave, 3.75f);
        shapeAmp(v, Character::Bass, dice);
        EXPECT_EQ(at(v, Role::octave), 3.75f);
    }
    // A shut filter opens; one just open enough stays.
    {
        auto random = seeded(2);
        Dice dice(random);
        auto v = defaults();
        set(v, Role::filterEnvAmount, 2.0f);
        set(v, Role::cutoff1, 1.5f);
        // With amount 2 and cutoff 1.5, 2 × 0.5 + 1.5 = 2.5 is below 3, so the cutoff is redrawn
        // into 3 to 6. With amount 4 and cutoff 1, the sum is 3 and the cutoff stays.
        shapeFilter(v, Character::Keys, dice);
        EXPECT_TRUE(at(v, Role::cutoff1) >= 3.0f && at(v, Role::cutoff1) <= 6.0f);
        set(v, Role::filterEnvAmount, 4.0f);
        set(v, Role::cutoff1, 1.0f);
        shapeFilter(v, Character::Keys, dice);
        EXPECT_EQ(at(v, Role::cutoff1), 1.0f);
    }
    // Any leaves the table-driven parts alone.
    {
        auto random = seeded(4);
        Dice dice(random);
        auto v = scrambled(random);
        const auto before = v;
        // Under Any, shapeWaveEnv and shapeAmp must return the scrambled patch unchanged.
        shapeWaveEnv(v, Character::Any, dice);
        shapeAmp(v, Character::Any, dice);
        EXPECT_EQ(v, before);
    }
}

TEST(RandomiseShaping, OriginalOnlyKeepsTheOlderInstrumentsParameters)
{
    Options original;
    original.originalOnly = true;
    // Over 7 characters and 300 seeds, calls reaches 2100.
    int sampleAndHold = 0, lineFilters = 0, calls = 0;
    for (auto c : characters)
        for (juce::int64 seed = 1; seed <= 300; ++seed)
        {
            auto random = seeded(seed);
            Dice dice(random);
            auto v = scrambled(random);
            set(v, Role::lfoWave, 6.0f);
            // free is copied before shapeModulation, so it keeps the scrambled values for the run
            // without originalOnly.
            auto free = v;

            // Sample & Hold is replaced by Sine to Pulse; the added parameters return to their defaults
            // after no draw at all.
            shapeModulation(v, c, original, dice);
            EXPECT_LE(at(v, Role::lfoWave), 4.0f);
            // Copying the juce::Random captures its state, so sameState can show that
            // buildCharacter drew nothing under originalOnly.
            juce::Random before = random;
            buildCharacter(v, c, original, dice);
            EXPECT_TRUE(sameState(random, before));
            for (int role = firstAddedRole; role < firstAddedRole + addedRoleCount; ++role)
                EXPECT_EQ(at(v, role), paramDef(ids()[role]).defaultValue);

            set(free, Role::lfoWave, 1.0f);
            shapeModulation(free, c, {}, dice);
            sampleAndHold += at(free, Role::lfoWave) == 6.0f ? 1 : 0;
            buildCharacter(free, c, {}, dice);
            // At most one line filter may be on, and one that is on holds the value 4.
            const bool a = at(free, Role::lineAFilter) != 0.0f, b = at(free, Role::lineBFilter) != 0.0f;
            EXPECT_FALSE(a && b) << "never both lines";
            if (a)
            {
                EXPECT_EQ(at(free, Role::lineAFilter), 4.0f);
            }
            if (b)
            {
                EXPECT_EQ(at(free, Role::lineBFilter), 4.0f);
            }
            lineFilters += a || b ? 1 : 0;
            EXPECT_TRUE(inRange(free));
            ++calls;
        }
    // Chances 0.06 (Sample & Hold, Morph's own wave draw aside) and 0.25 (a line filter).
    EXPECT_GT(sampleAndHold, calls * 0.06 * 0.6);
    EXPECT_LT(sampleAndHold, calls * 0.06 * 1.5);
    EXPECT_GT(lineFilters, calls * 0.25 * 0.8);
    EXPECT_LT(lineFilters, calls * 0.25 * 1.2);
}

// Over 400 seeds per character, the detuned share must be within 0.08 of the chance, and each
// detune must fall in lo to hi. Drift must be either 0 or between 1 and 5.
TEST(RandomiseShaping, DetuneAndDriftFollowTheCharacter)
{
    // Pads detune often and wide, bells seldom and narrow.
    const struct
    {
        Character c;
        float chance, lo, hi;
    } rows[] = {{Character::Pad, 0.7f, 4, 14}, {Character::Bell, 0.2f, 1, 4}, {Character::Lead, 0.5f, 4, 16}};
    for (const auto& row : rows)
    {
        int detuned = 0;
        const int n = 400;
        for (juce::int64 seed = 1; seed <= n; ++seed)
        {
            auto random = seeded(seed);
            Dice dice(random);
            auto v = defaults();
            buildCharacter(v, row.c, {}, dice);
            const float d = at(v, Role::detune);
            if (d != 0.0f)
            {
                ++detuned;
                EXPECT_TRUE(d >= row.lo && d <= row.hi) << d;
            }
            const float drift = at(v, Role::drift);
            EXPECT_TRUE(drift == 0.0f || (drift >= 1.0f && drift <= 5.0f));
        }
        EXPECT_NEAR((double)detuned / n, row.chance, 0.08) << (int)row.c;
    }
}
