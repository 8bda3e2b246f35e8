/*
 * Sorts a patch into a character from its envelope and modulation values, and names the
 * characters. basicCharacter tests in a fixed order, and classify turns a Pad whose waveform moves
 * into Morph.
 */
#include "randomise/Character.h"

#include "core/Params.h"
#include "randomise/Values.h"

#include <cmath>

namespace Velk::Randomise
{
const char* characterName(Character c)
{
    static const char* const names[characterCount] = {"Any", "Pad", "Keys", "Bell", "Bass", "Lead", "Morph"};
    // Values out of range name "Any".
    return names[(unsigned)c < (unsigned)characterCount ? (size_t)c : 0];
}

bool isModulated(const std::vector<float>& values)
{
    const bool envelopeMoves =
        roleValue(values, Role::waveEnvAmount) >= 5.0f &&
        (roleValue(values, Role::waveAttack) >= 3.0f || roleValue(values, Role::waveDecay) >= 6.5f);
    return envelopeMoves || roleValue(values, Role::lfoToWave) >= 5.0f;
}

Character basicCharacter(const std::vector<float>& values)
{
    const float attack = roleValue(values, Role::ampAttack);
    const float sustain = roleValue(values, Role::ampSustain);
    const float release = roleValue(values, Role::ampRelease);
    const int step = octaveStep(roleValue(values, Role::octave));

    // Order matters: a fast attack with low sustain is Bell even at a low octave, and only after
    // that is a fast attack Bass.
    if (attack < 2.5f && sustain < 2.5f)
        return Character::Bell;
    if (attack < 2.5f && step < 2)
        return Character::Bass;
    // A long release with high sustain makes a Pad even with a fast attack, once the octave step
    // is 2 or more.
    if (attack >= 4.0f || (release >= 6.5f && sustain >= 6.0f))
        return Character::Pad;
    if (sustain >= 6.0f && roleValue(values, Role::vibratoAmount) >= 0.01f)
        return Character::Lead;
    return Character::Keys;
}

Character classify(const std::vector<float>& values)
{
    const auto basic = basicCharacter(values);
    return basic == Character::Pad && isModulated(values) ? Character::Morph : basic;
}
} // namespace Velk::Randomise
