#pragma once

#include <juce_core/juce_core.h>

namespace Velk::Randomise
{
// The random source of one randomiser call, over the caller's generator. Each
// draw advances the generator by one step, so the same calls from the same
// state make the same draws.
class Dice
{
public:
    explicit Dice(juce::Random& r) : random(r) {}

    // (hi - lo) * r + lo, with r in [0, 1).
    float uniform(float lo, float hi) { return (hi - lo) * random.nextFloat() + lo; }
    // True with probability p.
    bool chance(float p) { return random.nextFloat() < p; }
    // 0 to n - 1; 0 without a draw when n is below 1.
    int below(int n) { return n < 1 ? 0 : random.nextInt(n); }
    // One plain draw in [0, 1).
    float next() { return random.nextFloat(); }

    // The sum of three plain draws less 1.5: between -1.5 and 1.5, mostly near 0.
    float bump()
    {
        const float r1 = next(), r2 = next(), r3 = next();
        return r1 + r2 + r3 - 1.5f;
    }

    juce::Random& random;
};
} // namespace Velk::Randomise
