/*
 * Varies a base patch by random nudges. The start patch is fitted and classified once. Each
 * attempt copies it, moves some rows that are not fixed, and hands the candidate to trial, which
 * records it in result and decides whether to accept it. amount shrinks by 0.7 after every
 * attempt, so later candidates stay closer to the start. The first accepted candidate is returned;
 * otherwise the result after six attempts is returned.
 */
#include "randomise/Vary.h"

#include "core/Params.h"
#include "randomise/Dice.h"
#include "randomise/Values.h"

#include <algorithm>
#include <array>

namespace Velk::Randomise
{
namespace
{
enum class Row
{
    free,
    harmonic,
    fixed
};

std::array<Row, numParams> rowKinds(const Options& options)
{
    std::array<Row, numParams> kinds;
    kinds.fill(Row::free);
    for (int role = Role::harmonicA; role < Role::harmonicB + 16; ++role)
        if (ids()[role] >= 0)
            kinds[(size_t)ids()[role]] = Row::harmonic;
    std::vector<int> fixed = {Role::octave, Role::lfoWave, Role::volume, Role::lineAFilter,
                              Role::lineBFilter};
    if (options.originalOnly)
        for (int role = firstAddedRole; role < firstAddedRole + addedRoleCount; ++role)
            fixed.push_back(role);
    // The fixed marks are applied after the harmonic ones, so a role in both lists is kept fixed.
    for (int role : fixed)
        if (ids()[role] >= 0)
            kinds[(size_t)ids()[role]] = Row::fixed;
    return kinds;
}
} // namespace

Result vary(const std::vector<float>& base, float amount, const Options& options, juce::Random& random,
            const AttemptLog& log)
{
    Dice dice(random);
    Result result;
    const auto start = fitted(base);
    const Character c = classify(start);
    const auto kinds = rowKinds(options);
    amount = std::clamp(amount, 0.0f, 1.0f);

    for (int attempt = 1; attempt <= 6; ++attempt)
    {
        auto v = start;
        // Both chances are recomputed from the shrinking amount. At amount 1, moves is 0.8 and
        // wakes is 0.3; on the next attempt, with amount 0.7, they are 0.65 and 0.21.
        const float moves = amount * 0.5f + 0.3f, wakes = amount * 0.3f;
        for (int row = 0; row < numParams; ++row)
        {
            const auto kind = kinds[(size_t)row];
            if (kind == Row::fixed || !dice.chance(moves))
                continue;
            float& x = v[(size_t)row];
            if (kind == Row::harmonic && x <= 0.0f && !dice.chance(wakes))
                continue;
            const auto& def = paramDef(row);
            const float noise = dice.bump() * 1.15f * amount;
            // The step is the row's span × bump × 0.138 × amount. For a row spanning 0 to 100 at
            // amount 1 with a bump of 1, the value moves by 13.8.
            x = fitValue(row, x + (def.maxValue - def.minValue) * noise * 0.12f);
        }
        const bool accepted = trial(result, std::move(v), {}, c, attempt, start, log);
        amount *= 0.7f;
        if (accepted)
            return result;
    }
    return result;
}
} // namespace Velk::Randomise
