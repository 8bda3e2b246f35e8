/*
 * Checks how patches are fitted, stored and named. fitValue clamps and rounds single values. The
 * built-in library, reached through library(), is a fixed bank of 128 patches listed by character,
 * and Library::add fits short or out-of-range patches. keyWord and makeName build the names that
 * crossbreed and generate give their results.
 */
#include "RandomiseFixtures.h"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

TEST(RandomiseFit, ClampsAndRoundsChoices)
{
    // The cases show lfoWave rounded to the nearest whole value with ties to even (2.5 to 2, 3.5
    // to 4) and clamped to 0 to 6. The Volume is clamped to 0 to 10 but not rounded, infinities
    // clamp to the nearer bound, and NaN becomes the row's default.
    const int lfoWave = ids()[Role::lfoWave], volume = ids()[Role::volume];
    const struct
    {
        int row;
        float in, out;
    } cases[] = {
        {lfoWave, 2.5f, 2.0f},
        {lfoWave, 3.5f, 4.0f},
        {lfoWave, 2.6f, 3.0f},
        {lfoWave, -1.0f, 0.0f},
        {lfoWave, 9.0f, 6.0f},
        {volume, 12.0f, 10.0f},
        {volume, -3.0f, 0.0f},
        {volume, 4.25f, 4.25f},
        {volume, -INFINITY, 0.0f},
        {volume, INFINITY, 10.0f},
        {volume, NAN, paramDef(volume).defaultValue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitValue(c.row, c.in), c.out) << paramDef(c.row).name << " " << c.in;
}

TEST(RandomiseLibrary, HoldsTheBuiltInBankByCharacter)
{
    const auto& lib = library();
    // Index 0 of byCharacter lists every patch. The sizes for indices 1 to 6 add up to 207, more
    // than 128, so one patch can sit in several lists.
    ASSERT_EQ(lib.values.size(), 128u);
    ASSERT_EQ(lib.names.size(), 128u);
    const size_t sizes[7] = {128, 36, 46, 20, 24, 2, 79};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(lib.byCharacter[(size_t)c].size(), sizes[c]) << c;

    int classified[7] = {};
    for (size_t i = 0; i < lib.values.size(); ++i)
    {
        EXPECT_TRUE(inRange(lib.values[i])) << lib.names[i];
        ++classified[(int)classify(lib.values[i])];
    }
    // The classify counts add up to 128 with none at index 0, so each patch gets exactly one class
    // other than index 0.
    const int counts[7] = {0, 9, 46, 20, 24, 2, 27};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(classified[c], counts[c]) << c;

    // Lists ascend; a modulated pad is in both the Pad and the Morph list.
    for (const auto& list : lib.byCharacter)
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    const auto& pads = lib.byCharacter[(size_t)Character::Pad];
    const auto& morphs = lib.byCharacter[(size_t)Character::Morph];
    // A pad is in the Morph list exactly when isModulated is true for it.
    for (int i : pads)
        EXPECT_EQ(std::count(morphs.begin(), morphs.end(), i) == 1, isModulated(lib.values[(size_t)i]));
    // library() must return the same object on every call.
    EXPECT_EQ(&lib, &library());
}

TEST(RandomiseLibrary, ShortAndOutOfRangePatchesAreFitted)
{
    // Library::add must fit the patch before storing it. lfoWave 2.5 becomes 2, the missing rows
    // take their defaults, and a Volume of 14 becomes 10 if its row lies below 60. The patch is
    // then listed under index 0 and under its basicCharacter.
    Library lib;
    auto v = defaults();
    set(v, Role::lfoWave, 2.5f);
    set(v, Role::volume, 14.0f);
    set(v, Role::ampAttack, 5.0f); // a pad
    v.resize(60);                  // the rows from 60 on are missing
    lib.add("Short", v);
    ASSERT_EQ(lib.values.size(), 1u);
    const auto& got = lib.values[0];
    ASSERT_EQ(got.size(), (size_t)numParams);
    EXPECT_EQ(at(got, Role::lfoWave), 2.0f);
    for (int row = 60; row < numParams; ++row)
        EXPECT_EQ(got[(size_t)row], paramDef(row).defaultValue) << paramDef(row).name;
    const int volumeRow = ids()[Role::volume];
    EXPECT_EQ(got[(size_t)volumeRow], volumeRow < 60 ? 10.0f : paramDef(volumeRow).defaultValue);
    EXPECT_EQ(lib.byCharacter[0], std::vector<int>{0});
    EXPECT_EQ(lib.byCharacter[(size_t)basicCharacter(got)], std::vector<int>{0});
}

TEST(RandomiseNames, KeyWords)
{
    // The cases agree with taking the longest word, the first one on a tie, split at spaces and
    // underscores and cut to 13 characters. Empty or blank names give an empty key word.
    const std::pair<const char*, const char*> cases[] = {
        {"Glass_Choir Pad", "Glass"},
        {"Abcdefghijklmnopqrst", "Abcdefghijklm"},
        {"", ""},
        {"    ", ""},
        {"Big  Warm_Strings", "Strings"},
        {"  Solo  ", "Solo"},
        {"A B", "A"},
    };
    for (const auto& [name, word] : cases)
        EXPECT_EQ(keyWord(juce::String::fromUTF8(name)), juce::String::fromUTF8(word)) << name;
    // Lengths count characters, not bytes.
    EXPECT_EQ(
        keyWord(juce::String::fromUTF8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"))
            .length(),
        13);
}

// For 200 seeds per character, a replayed generator makes nextInt(30) for the adjective and then
// nextInt(nouns) for the noun. sameState then shows that makeName draws exactly these two values.
// Known adjective indices and the first and last nouns must appear in the name.
TEST(RandomiseNames, MadeNamesDrawAdjectiveThenNoun)
{
    const struct
    {
        Character c;
        int nouns;
        const char *first, *last;
    } cases[] = {{Character::Any, 6, "Spectrum", "Overtone"}, {Character::Pad, 8, "Haze", "Bloom"},
                 {Character::Keys, 7, "Keys", "Comp"},        {Character::Bell, 7, "Bell", "Spire"},
                 {Character::Bass, 6, "Bass", "Foundation"},  {Character::Lead, 6, "Lead", "Voice"},
                 {Character::Morph, 7, "Morph", "Tide"}};
    const std::pair<int, const char*> adjectives[] = {
        {0, "Amber"}, {1, "Glass"}, {24, "Electric"}, {29, "Lunar"}};
    for (const auto& c : cases)
    {
        for (juce::int64 seed = 1; seed <= 200; ++seed)
        {
            auto random = seeded(seed);
            auto replay = seeded(seed);
            Dice dice(random);
            const auto name = makeName(c.c, dice);
            const int adjective = replay.nextInt(30);
            const int noun = replay.nextInt(c.nouns);
            ASSERT_TRUE(sameState(random, replay)) << "two draws";
            for (const auto& [index, word] : adjectives)
                if (adjective == index)
                {
                    EXPECT_TRUE(name.startsWith(juce::String(word) + " ")) << name;
                }
            if (noun == 0)
            {
                EXPECT_TRUE(name.endsWith(juce::String(" ") + c.first)) << name;
            }
            if (noun == c.nouns - 1)
            {
                EXPECT_TRUE(name.endsWith(juce::String(" ") + c.last)) << name;
            }
        }
    }
}
