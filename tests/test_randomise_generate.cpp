/*
 * Checks generate, vary and crossbreed. Every result must be well formed: in range, trim between 1
 * and 6, and a sensible attempt count. Results must repeat exactly from the same seed and change
 * only the roles that the chosen parts, the amount or the parents allow. Small helpers compare
 * patches role by role and express the allowed roles as spans.
 */
#include "RandomiseFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velk;
using namespace Velk::Randomise;
using namespace RandomiseFixtures;

namespace
{
// The roles at which two patches differ.
std::set<int> changedRoles(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares every role up to Role::count through at, and collects the ones whose values differ.
    std::set<int> roles;
    for (int role = 0; role < Role::count; ++role)
        if (at(a, role) != at(b, role))
            roles.insert(role);
    return roles;
}

// Expands (first, count) spans into role numbers; for example {harmonicA, 16} gives the 16
// consecutive roles from harmonicA.
std::set<int> rolesOf(std::initializer_list<std::pair<int, int>> spans)
{
    std::set<int> roles;
    for (auto [first, count] : spans)
        for (int r = first; r < first + count; ++r)
            roles.insert(r);
    return roles;
}

bool within(const std::set<int>& changed, const std::set<int>& allowed)
{
    // An empty changed set is always within the allowed set.
    for (int r : changed)
        if (allowed.count(r) == 0)
            return false;
    return true;
}

::testing::AssertionResult wellFormed(const Result& r)
{
    // Returns inRange's own result, so its failure message is kept.
    if (!inRange(r.values))
        return inRange(r.values);
    if (!(r.trim >= 1.0f && r.trim <= 6.0f))
        return ::testing::AssertionFailure() << "trim " << r.trim;
    // At least one attempt is needed. An unaccepted result counts as well formed only with exactly
    // 8 or 6 attempts.
    if (r.attempts < 1 || (!r.accepted && r.attempts != 8 && r.attempts != 6))
        return ::testing::AssertionFailure() << "attempts " << r.attempts;
    return ::testing::AssertionSuccess();
}
} // namespace

// For seeds 1 to 3, generate must produce an accepted patch whose name ends in one of its
// character's nouns. For Bell, a second run from the same seed must match in values, name, trim
// and attempts.
TEST(RandomiseGenerate, NewPatchesAreAcceptableNamedAndRepeatable)
{
    const struct
    {
        Character c;
        juce::int64 seed;
        std::vector<const char*> nouns;
    } cases[] = {
        {Character::Bell, 1, {"Bell", "Chime", "Glass", "Gong", "Tines", "Mallet", "Spire"}},
        {Character::Pad, 2, {"Haze", "Drift", "Choir", "Cloud", "Tide", "Horizon", "Veil", "Bloom"}},
        {Character::Bass, 3, {"Bass", "Floor", "Sub", "Rumble", "Low End", "Foundation"}},
    };
    for (const auto& c : cases)
    {
        // again is only used by the Bell branch, for the repeat run.
        auto random = seeded(c.seed), again = seeded(c.seed);
        const auto r = generate(defaults(), c.c, Part::all, {}, random);
        EXPECT_TRUE(wellFormed(r));
        EXPECT_TRUE(r.accepted) << (int)c.c << " after " << r.attempts;
        EXPECT_TRUE(isAcceptable(true, r.lastAudition, c.c));
        bool nounFits = false;
        for (auto* noun : c.nouns)
            nounFits = nounFits || r.name.endsWith(juce::String(" ") + noun);
        EXPECT_TRUE(nounFits) << r.name;
        // Bells and basses come out as what they were asked to be (pads may have a quick attack).
        if (c.c != Character::Pad)
        {
            EXPECT_EQ(basicCharacter(r.values), c.c);
        }

        if (c.c == Character::Bell)
        {
            const auto twin = generate(defaults(), c.c, Part::all, {}, again);
            EXPECT_EQ(twin.values, r.values);
            EXPECT_EQ(twin.name, r.name);
            EXPECT_EQ(twin.trim, r.trim);
            EXPECT_EQ(twin.attempts, r.attempts);
        }
    }
}

// Each Part bit may change only its own roles plus the Volume, which levelling moves. The base is
// detuned and line-filtered, so resetting the added roles counts as a change. With originalOnly
// the added roles and lfoWave are also allowed, because they return to defaults and a Sample &
// Hold wave (6) is replaced.
TEST(RandomiseGenerate, OneBitChangesOnlyItsPart)
{
    using namespace Role;
    Options original;
    original.originalOnly = true;
    const auto added = rolesOf({{firstAddedRole, addedRoleCount}});
    auto withAdded = [&](std::set<int> s, bool lfo)
    {
        s.insert(added.begin(), added.end());
        if (lfo)
            s.insert(lfoWave);
        return s;
    };
    const struct
    {
        int mask;
        Character c;
        bool originalOnly;
        std::set<int> allowed;
    } cases[] = {
        {Part::harmonicsA, Character::Keys, false, rolesOf({{harmonicA, 16}, {volume, 1}})},
        {Part::harmonicsB, Character::Pad, true, withAdded(rolesOf({{harmonicB, 16}, {volume, 1}}), true)},
        {Part::filter, Character::Bass, false, rolesOf({{filterAttack, 11}, {volume, 1}})},
        {Part::added, Character::Any, false, withAdded(rolesOf({{volume, 1}}), false)},
    };
    auto base = factoryOf(Character::Keys);
    // Something to reset: a detuned, line-filtered base.
    set(base, detune, 9.0f);
    set(base, lineAFilter, 2.0f);
    for (const auto& c : cases)
    {
        // Seeding with the mask makes each case use different draws while staying repeatable.
        auto random = seeded(c.mask);
        Options o;
        o.originalOnly = c.originalOnly;
        const auto r = generate(base, c.c, c.mask, o, random);
        EXPECT_TRUE(wellFormed(r)) << c.mask;
        const auto changed = changedRoles(r.values, base);
        EXPECT_TRUE(within(changed, c.allowed)) << c.mask;
        // The result must differ from the base somewhere, so a no-op generate fails.
        EXPECT_FALSE(changed.empty()) << c.mask;
        if (c.originalOnly)
        {
            for (int role : added)
                EXPECT_EQ(at(r.values, role), paramDef(ids()[role]).defaultValue);
            EXPECT_NE(at(r.values, lfoWave), 6.0f);
        }
    }
}

TEST(RandomiseVary, MovesFreeRowsByTheAmountAndKeepsTheRest)
{
    using namespace Role;
    auto base = factoryOf(Character::Pad);
    set(base, detune, 6.0f);
    set(base, lineBFilter, 3.0f);
    // Outside originalOnly, vary must leave these roles as they are, except the Volume, which
    // levelling may move.
    const std::set<int> fixed = {octave, lfoWave, volume, lineAFilter, lineBFilter};

    // The mean step of the moved rows, in parts of their ranges.
    auto spread = [&](const Result& r)
    {
        double sum = 0;
        for (int row = 0; row < numParams; ++row)
        {
            const auto& d = paramDef(row);
            if (row != ids()[volume])
                sum += std::abs(r.values[(size_t)row] - base[(size_t)row]) / (d.maxValue - d.minValue);
        }
        return sum / numParams;
    };
    const float amounts[] = {0.15f, 0.35f, 0.65f};
    double spreads[3] = {};
    // Seeds 1 and 2 both add into spreads; seed 2 also runs with originalOnly. Each amount starts
    // from the same seed, so the amounts are compared on the same draws.
    for (juce::int64 seed = 1; seed <= 2; ++seed)
        for (int k = 0; k < 3; ++k)
        {
            const float amount = amounts[k];
            auto random = seeded(seed * 10);
            Options o;
            o.originalOnly = seed == 2;
            const auto r = vary(base, amount, o, random);
            EXPECT_TRUE(wellFormed(r));
            EXPECT_TRUE(r.name.isEmpty());
            for (int role : fixed)
                EXPECT_EQ(role == volume || at(r.values, role) == at(base, role), true) << role;
            for (int role = firstAddedRole; o.originalOnly && role < firstAddedRole + addedRoleCount; ++role)
                EXPECT_EQ(at(r.values, role), at(base, role)) << role;
            spreads[k] += spread(r);
        }
    EXPECT_GT(spreads[1], spreads[0]);
    EXPECT_GT(spreads[2], spreads[1]);
    // Besides rising with the amount, the spread at 0.65 must be more than twice the spread at
    // 0.15.
    EXPECT_GT(spreads[2], spreads[0] * 2.0);

    auto random = seeded(77);
    // An amount of 0 must move nothing but the Volume.
    const auto still = vary(base, 0.0f, {}, random);
    auto expected = base;
    set(expected, volume, at(still.values, volume));
    EXPECT_EQ(still.values, expected);
}

// The child's name is the two parents' key words joined by " x ". Every ordered pair of different
// library patches with that name is checked until the loop finds a split. It looks for a split
// where each group matches one parent as a whole, and at least one group comes from each parent.
TEST(RandomiseCrossbreed, ChildrenTakeGroupsFromTwoDifferentParents)
{
    const auto& lib = library();
    for (juce::int64 seed = 1; seed <= 3; ++seed)
    {
        auto random = seeded(seed);
        Options o;
        o.originalOnly = seed == 3;
        const auto r = crossbreed(o, random);
        EXPECT_TRUE(wellFormed(r));

        // Find the parents: every group comes whole from one or the other, at least one from each.
        int found = 0;
        for (size_t i = 0; i < lib.values.size(); ++i)
            for (size_t j = 0; j < lib.values.size(); ++j)
            {
                if (i == j || r.name != keyWord(lib.names[i]) + " x " + keyWord(lib.names[j]))
                    continue;
                int fromFirst = 0, fromSecond = 0;
                bool whole = true;
                for (int g = 0; g < groupCount && whole; ++g)
                {
                    bool likeFirst = true, likeSecond = true;
                    for (int role : groupRoles(g))
                    {
                        // Volume and lfoWave are skipped, because levelling and the Sample & Hold
                        // swap may change them whatever the parent.
                        if (role == Role::volume || role == Role::lfoWave)
                            continue; // levelled; a Sample & Hold may be replaced
                        likeFirst = likeFirst && at(r.values, role) == at(lib.values[i], role);
                        likeSecond = likeSecond && at(r.values, role) == at(lib.values[j], role);
                    }
                    whole = likeFirst || likeSecond;
                    fromFirst += likeFirst ? 1 : 0;
                    // A group equal in both parents counts for the first only, so fromSecond
                    // counts groups that match the second parent alone.
                    fromSecond += likeSecond && !likeFirst ? 1 : 0;
                }
                if (whole && fromSecond >= 1 && fromFirst >= 1)
                    ++found;
            }
        EXPECT_GE(found, 1) << r.name;
    }
}

TEST(RandomiseVary, TheSameSeedGivesTheSameVariationAndChild)
{
    const auto base = factoryOf(Character::Bell);
    auto first = seeded(5), second = seeded(5);
    // vary and then crossbreed draw in the same order from two generators seeded alike, so both
    // calls must match.
    const auto a = vary(base, 0.35f, {}, first), b = vary(base, 0.35f, {}, second);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.trim, b.trim);
    const auto c = crossbreed({}, first), d = crossbreed({}, second);
    EXPECT_EQ(c.values, d.values);
    EXPECT_EQ(c.name, d.name);
}

// crossbreed on an explicit Library. With no patches it returns fitted({}), zero attempts and not
// accepted. With one patch it returns that patch and its name, also with zero attempts.
TEST(RandomiseCrossbreed, NeedsTwoPatches)
{
    Library none, one;
    auto v = defaults();
    set(v, Role::volume, 5.0f);
    one.add("Only", v);
    auto random = seeded(1);
    const auto empty = crossbreed(none, {}, random);
    EXPECT_EQ(empty.values, fitted({}));
    EXPECT_EQ(empty.attempts, 0);
    EXPECT_FALSE(empty.accepted);
    const auto single = crossbreed(one, {}, random);
    EXPECT_EQ(single.values, one.values[0]);
    EXPECT_EQ(single.name, "Only");
    EXPECT_EQ(single.attempts, 0);
}

// A character value of 42 must behave as Any, and a 40-row base as the same base put through
// fitted. Both runs start from seed 9, so their results must match exactly.
TEST(RandomiseGenerate, UnknownCharactersAndShortBasesAreSafe)
{
    // A character beyond the tables is treated as Any; a short base is completed with defaults.
    auto random = seeded(9), twin = seeded(9);
    auto base = factoryOf(Character::Keys);
    base.resize(40);
    const auto r = generate(base, (Character)42, Part::added, {}, random);
    EXPECT_TRUE(wellFormed(r));
    const auto expected = generate(fitted(base), Character::Any, Part::added, {}, twin);
    EXPECT_EQ(r.values, expected.values);
    EXPECT_EQ(r.name, expected.name);
    for (int row = 40; row < numParams; ++row)
    {
        // Beyond row 40, only the Volume and the rows from detune through lineBResonance may leave
        // their defaults under Part::added.
        const bool mayChange =
            row == ids()[Role::volume] || (row >= ids()[Role::detune] && row <= ids()[Role::lineBResonance]);
        EXPECT_TRUE(mayChange || r.values[(size_t)row] == paramDef(row).defaultValue) << paramDef(row).name;
    }
}
