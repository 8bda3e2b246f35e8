/*
 * Makes new patches, or new parts of a base patch, from factory donors. generate starts from the
 * fitted base and, per mask bit, either builds harmonics from a donor template or copies that
 * group's roles from a donor and applies the group's shaper. It then adds the optional extra
 * parameters, names the candidate and passes it to trial. groupRoles maps group index g to mask
 * bit 1 << g, and copyRoles moves those roles row by row through ids(). Up to eight candidates are
 * made, each with its own draws.
 */
#include "randomise/Generate.h"

#include "core/Params.h"
#include "randomise/Harmonics.h"
#include "randomise/Names.h"
#include "randomise/Shaping.h"
#include "randomise/Values.h"

#include <numeric>

namespace Velk::Randomise
{
namespace
{
// Consecutive roles from first; span(harmonicA, 16) gives harmonicA to harmonicA + 15.
std::vector<int> span(int first, int count)
{
    std::vector<int> roles((size_t)count);
    std::iota(roles.begin(), roles.end(), first);
    return roles;
}

Character pickCharacter(Dice& dice)
{
    // Pad, Keys and Morph fill two of the nine slots each (2/9 chance), while Bell, Bass and Lead
    // fill one (1/9).
    static const Character weighted[9] = {Character::Pad,  Character::Pad,   Character::Keys,
                                          Character::Keys, Character::Bell,  Character::Bass,
                                          Character::Lead, Character::Morph, Character::Morph};
    return weighted[dice.below(9)];
}

// The character's own patches when there are enough of them to vary.
const std::vector<int>& donorGroup(const Library& lib, Character c)
{
    const auto& own = lib.byCharacter[(size_t)c];
    if (own.size() >= 12)
        return own;
    // A thin Bass or Lead list borrows from Keys; every other thin list falls back to the whole
    // library.
    if (c == Character::Bass || c == Character::Lead)
        return lib.byCharacter[(size_t)Character::Keys];
    return lib.byCharacter[(size_t)Character::Any];
}

const std::vector<float>& drawFrom(const Library& lib, const std::vector<int>& list, Dice& dice)
{
    static const std::vector<float> plain = fitted({});
    // For an empty list below(0) returns 0 without a draw, so the plain default comes back without
    // advancing the generator.
    const int i = dice.below((int)list.size());
    return list.empty() ? plain : lib.values[(size_t)list[(size_t)i]];
}

using Shaper = void (*)(std::vector<float>&, Character, const Options&, Dice&);
// Wraps a shaper that ignores options so it fits the Shaper table beside shapeModulation.
template <void (*shape)(std::vector<float>&, Character, Dice&)>
void withoutOptions(std::vector<float>& v, Character c, const Options&, Dice& dice)
{
    shape(v, c, dice);
}
} // namespace

const std::vector<int>& groupRoles(int group)
{
    using namespace Role;
    // The group index is not range-checked; callers pass 0 to groupCount - 1. Filter has eleven
    // roles, amp six including volume and octave.
    static const std::vector<int> groups[groupCount] = {
        span(harmonicA, 16),
        span(harmonicB, 16),
        span(waveAttack, 5),
        {cutoff1, cutoff2, cutoff3, resonance, shift1, shift2, filterAttack, filterDecay, filterSustain,
         filterRelease, filterEnvAmount},
        {ampAttack, ampDecay, ampSustain, ampRelease, volume, octave},
        span(lfoWave, 7),
        span(fazorRate, 13),
    };
    return groups[group];
}

void copyRoles(std::vector<float>& to, const std::vector<float>& from, const std::vector<int>& roles)
{
    for (int role : roles)
    {
        // A negative row means the role is not in the table; rows past the end of either vector
        // are skipped too.
        const int row = ids()[role];
        if (row >= 0 && (size_t)row < to.size() && (size_t)row < from.size())
            to[(size_t)row] = from[(size_t)row];
    }
}

Result generate(const std::vector<float>& base, Character c0, int mask, const Options& options,
                juce::Random& random, const AttemptLog& log)
{
    Dice dice(random);
    Result result;
    const auto& lib = library();
    const auto start = fitted(base);
    // The unsigned cast also sends negative values to Any.
    if ((unsigned)c0 > (unsigned)Character::Morph)
        c0 = Character::Any; // the tables know no other
    // Harmonic groups have no shaper because makeHarmonics handles them, and the loop below starts
    // at bit 2.
    static const Shaper shapers[groupCount] = {nullptr,
                                               nullptr,
                                               withoutOptions<shapeWaveEnv>,
                                               withoutOptions<shapeFilter>,
                                               withoutOptions<shapeAmp>,
                                               shapeModulation,
                                               withoutOptions<shapeEffects>};

    for (int attempt = 1; attempt <= 8; ++attempt)
    {
        Character c = c0;
        if (c0 == Character::Any)
            c = mask == Part::all ? pickCharacter(dice) : classify(start);
        auto v = start;
        const auto& donors = donorGroup(lib, c);

        if (mask & (Part::harmonicsA | Part::harmonicsB))
        {
            // One template serves both harmonic sets.
            const auto& templ = drawFrom(lib, donors, dice);
            makeHarmonics(v, c, (mask & Part::harmonicsA) != 0, (mask & Part::harmonicsB) != 0, templ, dice);
        }
        for (int bit = 2; bit < groupCount; ++bit)
            if (mask & (1 << bit))
            {
                // Each group draws its own donor, so parts of one candidate can come from
                // different factory patches.
                copyRoles(v, drawFrom(lib, donors, dice), groupRoles(bit));
                shapers[bit](v, c, options, dice);
            }
        if (mask & Part::added)
            buildCharacter(v, c, options, dice);
        if (options.originalOnly)
        {
            // Also clears added values that came in with the base or donors, whether or not
            // buildCharacter ran.
            resetAdded(v);
            shapeModulation(v, Character::Any, options, dice);
        }

        // Levelling draws nothing from the caller's generator, so the name may be drawn first.
        const auto name = makeName(c, dice);
        // The fitted base is the fallback when no candidate plays.
        if (trial(result, std::move(v), name, c, attempt, start, log))
            return result;
    }
    return result;
}
} // namespace Velk::Randomise
