/*
 * Checks the Randomise steps that judge and place a patch. audition renders a value vector for a
 * character at a trim and reports ok, samples, noteOff, loudness, peak, pitch and dcRatio. level
 * moves only the Volume until the measured loudness is near targetLoudness, and isAcceptable
 * judges those measurements. apply writes a vector into a VelkProcessor's raw parameters, and
 * offer chooses what a Result holds when a candidate may be broken. Patches are built from the
 * fixture vectors defaults and factoryOf, edited with set.
 */
#include "RandomiseFixtures.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

namespace
{
// Starts from defaults and zeroes the 32 rows from Role::harmonicA, so no harmonic sounds; level
// fails on it and the result is rejected.
std::vector<float> silentPatch()
{
    auto v = defaults();
    for (int n = 0; n < 32; ++n)
        set(v, Role::harmonicA + n, 0.0f);
    return v;
}

// Only harmonic 16 in both sets, three octaves up, the filter open.
std::vector<float> shrillPatch()
{
    // In the loop, n % 16 == 15 is true only for n = 15 and n = 31, the last row of each 16-row
    // set. The octave and the three cutoffs are set to 10 to push the pitch up.
    auto v = factoryOf(Character::Keys);
    for (int n = 0; n < 32; ++n)
        set(v, Role::harmonicA + n, n % 16 == 15 ? 10.0f : 0.0f);
    set(v, Role::octave, 10.0f);
    set(v, Role::cutoff1, 10.0f);
    set(v, Role::cutoff2, 10.0f);
    set(v, Role::cutoff3, 10.0f);
    return v;
}
} // namespace

// Character::Any has no factory patch of its own, so it auditions the Keys patch. Its samples and
// noteOff still follow the Any row, which shows that the render length comes from the character
// argument, not from the patch.
TEST(RandomiseAudition, RendersEachCharactersNotesForItsTime)
{
    const struct
    {
        Character c;
        int samples, noteOff;
    } cases[] = {{Character::Bass, 79379, 52920},
                 {Character::Lead, 97020, 66150},
                 {Character::Bell, 119070, 52920},
                 {Character::Pad, 132300, 88200},
                 {Character::Any, 132300, 88200}};
    for (const auto& c : cases)
    {
        const auto a = audition(factoryOf(c.c == Character::Any ? Character::Keys : c.c), c.c, 1.0f);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.samples, c.samples) << (int)c.c;
        EXPECT_EQ(a.noteOff, c.noteOff) << (int)c.c;
        EXPECT_GT(a.loudness, 0.001f);
        // Peak is at least the loudness measure for any sound, so a peak below it would mean a
        // broken measurement.
        EXPECT_GE(a.peak, a.loudness);
        EXPECT_GT(a.pitch, 20.0f);
    }
}

// Snapshots every raw parameter, the current trim and the program of a processor set to program 5.
// It then runs three auditions and requires all three to be unchanged afterwards.
TEST(RandomiseAudition, MeasuresWithoutTouchingTheCallersProcessor)
{
    VelkProcessor mine;
    mine.setCurrentProgram(5);
    std::vector<float> before;
    for (int row = 0; row < numParams; ++row)
        before.push_back(mine.rawValues[row]->load());
    const float trimBefore = mine.currentTrim.load();

    // a and b use identical inputs, so equal loudness and pitch show that rendering is
    // deterministic; quiet differs only in its trim of 1 instead of 2.
    const auto a = audition(factoryOf(Character::Pad), Character::Pad, 2.0f);
    const auto b = audition(factoryOf(Character::Pad), Character::Pad, 2.0f);
    const auto quiet = audition(factoryOf(Character::Pad), Character::Pad, 1.0f);
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ(mine.rawValues[row]->load(), before[(size_t)row]) << row;
    EXPECT_EQ(mine.currentTrim.load(), trimBefore);
    EXPECT_EQ(mine.getCurrentProgram(), 5);

    // The same patch measures the same; the trim scales the output.
    EXPECT_EQ(a.loudness, b.loudness);
    EXPECT_EQ(a.pitch, b.pitch);
    // Doubling the trim must raise loudness by more than 1.5 times, which leaves room below an
    // exact doubling.
    EXPECT_GT(a.loudness, quiet.loudness * 1.5f);
}

TEST(RandomiseAudition, SilentShrillAndOffsetCandidatesAreRejected)
{
    float trim = 0;
    Audition a;
    auto silent = silentPatch();
    // level returns false and leaves its last measurement in a, so the near-zero loudness can be
    // checked afterwards.
    EXPECT_FALSE(level(silent, Character::Keys, trim, a));
    EXPECT_LT(a.loudness, 0.0001f);
    EXPECT_FALSE(isAcceptable(false, a, Character::Keys));

    const auto shrill = audition(shrillPatch(), Character::Keys, 1.0f);
    EXPECT_TRUE(shrill.ok);
    EXPECT_GT(shrill.pitch, 1500.0f);
    // The shrill patch renders fine and is passed as levelled, so its rejection comes from its
    // pitch alone; the table below rejects Keys at a pitch of 1500.
    EXPECT_FALSE(isAcceptable(true, shrill, Character::Keys));

    // Builds an Audition with only ok, dcRatio, pitch and loudness set; the default loudness of
    // 0.14 is one that passes.
    auto fine = [](float dc, float pitch, float loudness = 0.14f, bool ok = true)
    {
        Audition x;
        x.ok = ok;
        x.dcRatio = dc;
        x.pitch = pitch;
        x.loudness = loudness;
        return x;
    };
    // The pairs mark pitch ceilings. Bass passes at 649.9 but not at 650, and Any passes at 1999
    // but not at 2000, so each limit is exclusive. A dcRatio of 0.049 passes and 0.05 fails. A NaN
    // or infinite loudness, dcRatio or pitch always rejects.
    const struct
    {
        Audition a;
        Character c;
        bool levelled, accepted;
    } cases[] = {
        {fine(0.0f, 649.9f), Character::Bass, true, true},
        {fine(0.0f, 650.0f), Character::Bass, true, false},
        {fine(0.0f, 1999.0f), Character::Any, true, true},
        {fine(0.0f, 2000.0f), Character::Any, true, false},
        {fine(0.0f, 2499.0f), Character::Bell, true, true},
        {fine(0.0f, 1500.0f), Character::Keys, true, false},
        {fine(0.049f, 100.0f), Character::Pad, true, true},
        {fine(0.05f, 100.0f), Character::Pad, true, false}, // DC offset
        {fine(0.0f, 100.0f), Character::Pad, false, false}, // not levelled
        {fine(0.0f, 100.0f, 0.14f, false), Character::Pad, true, false},
        {fine(0.0f, 100.0f, NAN), Character::Pad, true, false},
        {fine(0.0f, 100.0f, INFINITY), Character::Pad, true, false},
        {fine(NAN, 100.0f), Character::Pad, true, false},
        {fine(0.0f, NAN), Character::Pad, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAcceptable(c.levelled, c.a, c.c), c.accepted)
            << (int)c.c << " dc " << c.a.dcRatio << " pitch " << c.a.pitch << " loudness " << c.a.loudness;
}

// Each case must level successfully. The trim must end between 1 and 6 and the last loudness
// within 20% of targetLoudness. Re-auditioning the result at that trim must reproduce the same
// loudness exactly.
TEST(RandomiseLevel, BringsPatchesToTheTargetLoudness)
{
    // From too loud, about right and far too quiet; a Volume below 1 starts at 3.
    const struct
    {
        Character c;
        float volume;
    } cases[] = {{Character::Pad, 10.0f}, {Character::Bell, 0.5f}, {Character::Bass, 0.05f}};
    for (const auto& c : cases)
    {
        auto v = factoryOf(c.c);
        set(v, Role::volume, c.volume);
        float trim = 0;
        Audition last;
        ASSERT_TRUE(level(v, c.c, trim, last)) << (int)c.c << " loudness " << last.loudness;
        EXPECT_TRUE(inRange(v));
        EXPECT_TRUE(trim >= 1.0f && trim <= 6.0f) << trim;
        EXPECT_NEAR(last.loudness, targetLoudness, targetLoudness * 0.2f);
        // What level measured last is what the patch plays.
        EXPECT_EQ(audition(v, c.c, trim).loudness, last.loudness);
        auto unchanged = factoryOf(c.c);
        set(unchanged, Role::volume, at(v, Role::volume));
        // Copying only the Volume into a fresh factory patch must give the levelled vector, so no
        // other role moved.
        EXPECT_EQ(v, unchanged) << "only the Volume moves";
    }
}

TEST(RandomiseApply, WritesFittedValuesToTheHostParameters)
{
    VelkProcessor p;
    auto v = defaults();
    set(v, Role::lfoWave, 2.6f);
    set(v, Role::volume, 12.0f);
    set(v, Role::detune, 7.5f);
    Randomise::apply(p, v);
    // These follow fitValue: 2.6 on lfoWave rounds to 3, a Volume of 12 clamps to 10, and a detune
    // of 7.5 stays within 1e-4.
    EXPECT_EQ(p.rawValues[ids()[Role::lfoWave]]->load(), 3.0f);
    EXPECT_EQ(p.rawValues[ids()[Role::volume]]->load(), 10.0f);
    EXPECT_NEAR(p.rawValues[ids()[Role::detune]]->load(), 7.5f, 1e-4f);

    // A short vector writes what it holds and leaves the rest.
    const float cutoffB = p.rawValues[ids()[Role::lineBCutoff]]->load();
    auto shortPatch = v;
    set(shortPatch, Role::volume, 4.0f);
    // Keeps rows up to and including Volume's row. The lineBCutoff check relies on that row lying
    // past the end, where it keeps its earlier host value.
    shortPatch.resize((size_t)ids()[Role::volume] + 1);
    Randomise::apply(p, shortPatch);
    EXPECT_EQ(p.rawValues[ids()[Role::volume]]->load(), 4.0f);
    EXPECT_EQ(p.rawValues[ids()[Role::lineBCutoff]]->load(), cutoffB);
}

TEST(RandomiseResult, BrokenCandidatesAreNeverOffered)
{
    // accepted is true only when ok is set and the loudness is finite. The trim is fixed at 2 and
    // the name is built from the volume, so the two offers can be told apart.
    auto playable = [](float volume, float loudness, bool ok)
    {
        Result r;
        r.values = defaults();
        set(r.values, Role::volume, volume);
        r.name = "n" + juce::String(volume);
        r.trim = 2.0f;
        r.accepted = ok && std::isfinite(loudness);
        r.lastAudition.ok = ok;
        r.lastAudition.loudness = loudness;
        return r;
    };
    auto fallback = defaults();
    set(fallback, Role::volume, 1.5f);

    // The first candidate broke: the fallback stands in, at trim 1.
    for (auto broken : {playable(9, 0.14f, false), playable(9, NAN, true), playable(9, INFINITY, true)})
    {
        Result r;
        broken.attempts = 1;
        // Offered into an empty Result, a broken first candidate yields the fallback at trim 1,
        // not accepted, with the candidate's attempt count.
        offer(r, broken, fallback);
        EXPECT_EQ(r.values, fallback);
        EXPECT_EQ(r.trim, 1.0f);
        EXPECT_FALSE(r.accepted);
        EXPECT_EQ(r.attempts, 1);
    }
    // A later broken candidate leaves the last playable one in place.
    Result r;
    offer(r, playable(4, 0.1f, true), fallback);
    auto broken = playable(9, NAN, true);
    broken.attempts = 2;
    // The values (Volume 4) and the trim of 2 stay from the earlier playable offer. Only attempts
    // take the new count, and accepted is false.
    offer(r, broken, fallback);
    EXPECT_EQ(at(r.values, Role::volume), 4.0f);
    EXPECT_EQ(r.trim, 2.0f);
    EXPECT_EQ(r.attempts, 2);
    EXPECT_FALSE(r.accepted);
}
