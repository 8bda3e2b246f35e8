#include "randomise/Character.h"

#include "core/Params.h"

#include <cmath>

namespace Velk::Randomise
{
namespace
{
// A role without a row reads as 0; a short vector gives the row's default.
float valueOf(const std::vector<float>& values, int role)
{
    const int row = ids()[role];
    if (row < 0)
        return 0.0f;
    return (size_t)row < values.size() ? values[(size_t)row] : paramDef(row).defaultValue;
}
} // namespace

bool isModulated(const std::vector<float>& values)
{
    const bool envelopeMoves =
        valueOf(values, Role::waveEnvAmount) >= 5.0f &&
        (valueOf(values, Role::waveAttack) >= 3.0f || valueOf(values, Role::waveDecay) >= 6.5f);
    return envelopeMoves || valueOf(values, Role::lfoToWave) >= 5.0f;
}

Character basicCharacter(const std::vector<float>& values)
{
    const float attack = valueOf(values, Role::ampAttack);
    const float sustain = valueOf(values, Role::ampSustain);
    const float release = valueOf(values, Role::ampRelease);
    // The octave step as the Octave text shows it, before clamping.
    const float scaled = valueOf(values, Role::octave) * 4.0f / 10.0f + 0.0001f;
    const int step = (int)std::floor(scaled);

    if (attack < 2.5f && sustain < 2.5f)
        return Character::Bell;
    if (attack < 2.5f && step < 2)
        return Character::Bass;
    if (attack >= 4.0f || (release >= 6.5f && sustain >= 6.0f))
        return Character::Pad;
    if (sustain >= 6.0f && valueOf(values, Role::vibratoAmount) >= 0.01f)
        return Character::Lead;
    return Character::Keys;
}

Character classify(const std::vector<float>& values)
{
    const auto basic = basicCharacter(values);
    return basic == Character::Pad && isModulated(values) ? Character::Morph : basic;
}
} // namespace Velk::Randomise
