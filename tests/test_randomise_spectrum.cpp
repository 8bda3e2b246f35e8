/*
 * Checks the harmonic-spectrum generators by drawing many seeded sets and testing properties
 * rather than exact values. Every family must peak at the requested level and mute harmonics under
 * 0.15, and each family must keep its own shape. tilt must lean a set while keeping its peak, and
 * mutate must rarely wake silent harmonics while staying within 0 to 10. makeHarmonics must write
 * only the roles its flags choose. Each case builds its own seeded random source and Dice, so a
 * failure names a seed that reproduces it. The helpers read harmonic n at index n - 1.
 */
#include "RandomiseFixtures.h"
#include "randomise/Harmonics.h"
#include "randomise/Spectrum.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

namespace
{
// Seeds tried per family and shape; raising it widens the search for a rare draw that breaks a
// rule, at the cost of run time.
constexpr int seeds = 300;

// Amplitude-weighted mean harmonic number, counting index k as harmonic k + 1: a flat set gives (1
// + ... + 16) / 16 = 8.5, and an all-zero set returns 0 instead of dividing by zero.
float centroid(const HarmonicSet& s)
{
    float sum = 0, weighted = 0;
    for (int k = 0; k < 16; ++k)
    {
        sum += s[(size_t)k];
        weighted += s[(size_t)k] * (float)(k + 1);
    }
    return sum > 0 ? weighted / sum : 0;
}

// True when every listed harmonic, given 1-based, is exactly zero; an empty list gives true.
bool silent(const HarmonicSet& s, std::initializer_list<int> harmonics)
{
    for (int n : harmonics)
        if (s[(size_t)n - 1] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(RandomiseSpectrum, EveryFamilyPeaksAtTheLevelAndDropsFaintHarmonics)
{
    for (int f = 0; f < 9; ++f) // 8 is out of range and reads as Scattered
        for (juce::int64 seed = 1; seed <= seeds; ++seed)
        {
            auto random = seeded(seed);
            Dice dice(random);
            // Levels cycle 7, 8, 9, 10 with the seed, so seed 6 asks for 9; the peak must equal it
            // exactly, not nearly.
            const float level = 7.0f + (float)(seed % 4);
            const auto s = makeSpectrum((Family)f, dice, level);
            EXPECT_EQ(peakOf(s), level) << f << " " << seed;
            // A harmonic may be zero or at least 0.15, never quieter but sounding.
            for (float h : s)
                EXPECT_TRUE(h == 0.0f || h >= 0.15f) << f << " " << h;
        }
}

TEST(RandomiseSpectrum, FamiliesHaveTheirShapes)
{
    // Each case pairs a family with a predicate on a generated set and the level asked for; what
    // is printed when the predicate fails.
    const struct
    {
        Family family;
        const char* what;
        std::function<bool(const HarmonicSet&, float level)> holds;
    } cases[] = {
        {Family::PowerLaw, "a power of n, exponent 0.7 to 1.4, every harmonic sounding",
         [](const HarmonicSet& s, float level)
         {
             // The exponent is read back from the first two harmonics: if s[1] = level * 2^-k then
             // k = -log2(s[1] / s[0]), so a ratio of 0.5 gives k = 1; every harmonic is then held
             // to level * n^-k within a thousandth of the level.
             const float k = -std::log2(s[1] / s[0]);
             if (s[0] != level || !(k > 0.699f && k < 1.401f))
                 return false;
             for (int n = 1; n <= 16; ++n)
                 if (std::abs(s[(size_t)n - 1] - level * std::pow((float)n, -k)) > 1e-3f * level)
                     return false;
             return true;
         }},
        {Family::OddPowerLaw, "odd harmonics only, falling",
         [](const HarmonicSet& s, float level)
         {
             // Each odd harmonic from 3 up may be no louder than the odd one two below it.
             for (int n = 3; n <= 15; n += 2)
                 if (s[(size_t)n - 1] > s[(size_t)n - 3])
                     return false;
             return s[0] == level && silent(s, {2, 4, 6, 8, 10, 12, 14, 16});
         }},
        {Family::NearSine, "weak harmonics 2 to 6 and nothing above",
         [](const HarmonicSet& s, float level)
         {
             // Harmonic n may reach at most 0.35 * level / n, so at level 10 harmonic 2 may be up
             // to 1.75.
             for (int n = 2; n <= 6; ++n)
                 if (s[(size_t)n - 1] > level * 0.35f / (float)n + 1e-5f)
                     return false;
             return s[0] == level && silent(s, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
         }},
        {Family::Drawbar, "only the drawbar harmonics, in eighths of a fundamental of 2 to 8 eighths",
         [](const HarmonicSet& s, float level)
         {
             // Passes if, for some e from 2 to 8, every nonzero harmonic times e / level is a
             // whole number from 2 to 8: at level 8 with e = 4, a harmonic of 4 is 2 steps and one
             // of 8 is 4.
             for (int eighths = 2; eighths <= 8; ++eighths)
             {
                 bool whole = true;
                 for (float h : s)
                 {
                     const float steps = h / level * (float)eighths;
                     whole = whole && (h == 0.0f || (std::abs(steps - std::round(steps)) < 1e-4f &&
                                                     steps > 1.999f && steps < 8.001f));
                 }
                 if (whole)
                     return silent(s, {5, 7, 9, 11, 13, 14, 15}) && s[0] > 0.0f;
             }
             return false;
         }},
        {Family::Formant, "a hump over a floor: at level 10 every harmonic sounds",
         [](const HarmonicSet& s, float level)
         {
             // Sets made at level 7.5 pass unchecked, since this case only claims a full spectrum
             // at level 10.
             if (level < 10.0f)
                 return true;
             for (float h : s)
                 if (h == 0.0f)
                     return false;
             return true;
         }},
        {Family::Sparse, "no second harmonic, at most six partials above the fundamental",
         [](const HarmonicSet& s, float)
         {
             int partials = 0;
             // Sounding partials from harmonic 3 to 16 must number one to six.
             for (int n = 3; n <= 16; ++n)
                 partials += s[(size_t)n - 1] > 0.0f ? 1 : 0;
             return s[1] == 0.0f && s[0] > 0.0f && partials >= 1 && partials <= 6;
         }},
        {Family::OddRandom, "odd harmonics only, the fundamental the largest",
         [](const HarmonicSet& s, float level)
         {
             // Harmonic n is capped at level / sqrt(n), so at level 10 harmonic 9 may reach about
             // 3.33.
             for (int n = 3; n <= 15; n += 2)
                 if (s[(size_t)n - 1] > level / std::sqrt((float)n) + 1e-4f)
                     return false;
             return s[0] == level && silent(s, {2, 4, 6, 8, 10, 12, 14, 16});
         }},
        {Family::Scattered, "harmonics falling as 1/sqrt n against a fundamental of at least 0.4",
         [](const HarmonicSet& s, float)
         {
             // The cap is a 1/sqrt n fall scaled to a fundamental 0.4 of the top: harmonic 4 may
             // reach 1.25 times s[0].
             for (int n = 2; n <= 16; ++n)
                 if (s[(size_t)n - 1] > s[0] / 0.4f / std::sqrt((float)n) + 1e-4f)
                     return false;
             return s[0] > 0.0f;
         }},
    };
    for (const auto& c : cases)
        for (juce::int64 seed = 1; seed <= seeds; ++seed)
        {
            // Seeds times 31 give draws apart from the first test's; odd seeds ask for level 10,
            // even ones for 7.5.
            auto random = seeded(seed * 31);
            Dice dice(random);
            const float level = seed % 2 ? 10.0f : 7.5f;
            const auto s = makeSpectrum(c.family, dice, level);
            ASSERT_TRUE(c.holds(s, level)) << c.what << ", seed " << seed;
        }
}

TEST(RandomiseSpectrum, TiltKeepsThePeakAndLeansTheSpectrum)
{
    HarmonicSet flat;
    flat.fill(5.0f);
    // A tilt of -1 on a flat set must keep the top at 5 and never rise from one harmonic to the
    // next, within a millionth.
    const auto darker = tilt(flat, -1.0f);
    EXPECT_EQ(peakOf(darker), 5.0f);
    for (int k = 1; k < 16; ++k)
        EXPECT_LT(darker[(size_t)k], darker[(size_t)k - 1] + 1e-6f) << k;
    EXPECT_LT(darker[15], darker[0] * 0.2f); // -15 dB on harmonic 16

    auto random = seeded(5);
    Dice dice(random);
    for (int i = 0; i < 50; ++i)
    {
        const auto s = makeSpectrum(Family::PowerLaw, dice, 8.0f);
        // Either slope renormalises to the original peak of 8 within 1e-4, while the weighted
        // centre moves up for a positive tilt and down for a negative one.
        const auto brighter = tilt(s, 2.0f), duller = tilt(s, -1.0f);
        EXPECT_NEAR(peakOf(brighter), 8.0f, 1e-4f);
        EXPECT_NEAR(peakOf(duller), 8.0f, 1e-4f);
        EXPECT_GT(centroid(brighter), centroid(s));
        EXPECT_LT(centroid(duller), centroid(s));
    }

    HarmonicSet faint{};
    faint[0] = 3.0f;
    faint[4] = 0.1f;
    // Even a zero tilt applies the 0.15 floor, so the floor holds whatever the slope.
    const auto level = tilt(faint, 0.0f);
    EXPECT_EQ(level[0], 3.0f);
    EXPECT_EQ(level[4], 0.0f); // below 0.15
    // A lone fundamental of exactly 0.15 comes back unchanged: the floor keeps 0.15 itself and the
    // peak stays where it was.
    HarmonicSet single{};
    single[0] = 0.15f;
    EXPECT_EQ(tilt(single, 3.0f), single);
    // A steep -20 tilt mutes harmonics 6 to 16 while the fundamental keeps its 5.
    const auto steep = tilt(flat, -20.0f);
    for (int n = 6; n <= 16; ++n)
        EXPECT_EQ(steep[(size_t)n - 1], 0.0f) << n;
    EXPECT_EQ(steep[0], 5.0f);
}

TEST(RandomiseSpectrum, MutateWakesSilentHarmonicsRarelyAndStaysInRange)
{
    auto random = seeded(11);
    Dice dice(random);
    int alive = 0;
    // 16000 harmonics in all, so about 240 should wake, and the bounds below accept 144 to 336.
    const int sets = 1000;
    for (int i = 0; i < sets; ++i)
    {
        HarmonicSet zero{};
        mutate(zero, 0.1f, dice);
        for (float h : zero)
            alive += h > 0.0f ? 1 : 0;
    }
    // Chance 0.03 to be perturbed, then about half move up.
    EXPECT_GT(alive, sets * 16 * 0.03 * 0.5 * 0.6);
    EXPECT_LT(alive, sets * 16 * 0.03 * 0.5 * 1.4);

    for (int i = 0; i < 200; ++i)
    {
        HarmonicSet loud;
        loud.fill(10.0f);
        // Full-depth mutation of a set already at 10 must never push a harmonic above 10 or below
        // 0.
        mutate(loud, 1.0f, dice);
        for (float h : loud)
            ASSERT_TRUE(h >= 0.0f && h <= 10.0f);
    }
}

TEST(RandomiseHarmonics, SameSeedSameSetsWrittenByRole)
{
    const auto& lib = library();
    for (int c = 1; c <= 6; ++c)
        for (juce::int64 seed = 1; seed <= 60; ++seed)
        {
            // Template and base come from the library by seed; for seeds 1 to 60, seed and seed *
            // 7 never agree modulo 128, so they are always different entries.
            const auto& templ = lib.values[(size_t)(seed % 128)];
            const auto base = lib.values[(size_t)((seed * 7) % 128)];
            auto both = base, onlyA = base, onlyB = base, again = base;
            auto r1 = seeded(seed);
            auto r2 = seeded(seed);
            auto r3 = seeded(seed);
            auto r4 = seeded(seed);
            Dice d1(r1), d2(r2), d3(r3), d4(r4);
            // Four runs from identical seeds: both flags, only A, only B, and both again; equal
            // both and again show the output is repeatable, and sameState shows the flags leave
            // the random source's draws unchanged.
            makeHarmonics(both, (Character)c, true, true, templ, d1);
            makeHarmonics(onlyA, (Character)c, true, false, templ, d2);
            makeHarmonics(onlyB, (Character)c, false, true, templ, d3);
            makeHarmonics(again, (Character)c, true, true, templ, d4);
            ASSERT_EQ(both, again);
            EXPECT_TRUE(sameState(r1, r2) && sameState(r1, r3)) << "the flags change no draw";

            float peakA = 0, peakB = 0;
            for (int n = 0; n < 16; ++n)
            {
                // Each of harmonicA and harmonicB starts 16 consecutive roles; a flag that is off
                // must leave its 16 roles as in base.
                const int a = Role::harmonicA + n, b = Role::harmonicB + n;
                EXPECT_EQ(at(onlyA, a), at(both, a));
                EXPECT_EQ(at(onlyA, b), at(base, b));
                EXPECT_EQ(at(onlyB, b), at(both, b));
                EXPECT_EQ(at(onlyB, a), at(base, a));
                for (float h : {at(both, a), at(both, b)})
                {
                    EXPECT_TRUE(h >= 0.0f && h <= 10.0f);
                    // Written values lie within 0 to 10 and are whole hundredths.
                    EXPECT_NEAR(h * 100.0f, std::round(h * 100.0f), 1e-3f) << "hundredths";
                }
                peakA = std::max(peakA, at(both, a));
                peakB = std::max(peakB, at(both, b));
            }
            // A weak set gets a strong fundamental.
            EXPECT_GE(peakA, 3.995f);
            EXPECT_GE(peakB, 3.995f);
            // Every role from 32 up to Role::count must equal base.
            for (int role = 32; role < Role::count; ++role)
                ASSERT_EQ(at(both, role), at(base, role));
        }
}
