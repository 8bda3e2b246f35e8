#pragma once

#include "core/Effects.h"
#include "core/Settings.h"
#include "core/Voice.h"
#include "core/VoiceLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace Velk
{
// The block's modulation settings, read once per block.
struct Modulation
{
    double vibratoRate = 0.0, lfoRate = 0.0; // Hz
    float vibratoAmount = 0.0f;
    int lfoWave = 0;
};

// Marks many values going in at once (a program step, a patch) for as long as
// it lives: the count is odd meanwhile, also when a listener throws.
class ValuesGoingIn
{
public:
    explicit ValuesGoingIn(std::atomic<uint32_t>& steps) : count(steps) { count.fetch_add(1); }
    ~ValuesGoingIn() { count.fetch_add(1); }
    ValuesGoingIn(const ValuesGoingIn&) = delete;
    ValuesGoingIn& operator=(const ValuesGoingIn&) = delete;

private:
    std::atomic<uint32_t>& count;
};

// A program step changes up to 82 values and the trim between two samples:
// filter types and coefficients, envelope levels, gains. Rather than smoothing
// each, the voices as they were go on with the old values beside the voices
// that take the new ones, and the mix fades from the first to the second over
// 10 ms; the effects' values and the trim glide along the same ramp. Nothing of
// this runs unless a program step arrives while playing, so every other render
// is the same, sample for sample, as without it.
struct ProgramGlide
{
    static constexpr int numVoices = 9;
    static constexpr double seconds = 0.01;
    // The effects step their values this often while they glide (the trim
    // goes sample by sample).
    static constexpr int effectSlice = 8;

    bool active = false;
    // The step's values are still going in and the fade has not begun: the
    // old sound alone is heard.
    bool holding = false;
    // A block has played since preparation, so there is something to glide from.
    bool heardValid = false;
    uint32_t seenSteps = 0;
    int length = 480; // samples of the fade
    int done = 0;     // samples of it played

    // What the last block before a step played with.
    Settings heardSettings;
    float heardBend = 0.0f;
    EffectValues heardEffects;
    Modulation heardModulation;

    // The old program while it fades out.
    Voice voices[numVoices];
    VoiceLanes lanes;
    Settings settings;
    float octaveOffset = 0.0f; // its pitch offset less the bend
    EffectValues effects;
    Modulation modulation;
    juce::AudioBuffer<float> mix;

    // How much of the new sound is heard at sample i of the current piece,
    // whose first sample is the fade's sample `from`.
    float weight(int from, int i) const
    {
        if (holding)
            return 0.0f;
        const int at = from + i + 1;
        return at >= length ? 1.0f : static_cast<float>(at) / static_cast<float>(length);
    }
};
} // namespace Velk
