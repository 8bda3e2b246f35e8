#include "core/PluginProcessor.h"

#include <algorithm>
#include <atomic>

// A program step heard while playing: the voices as they were go on with the
// values of the last block before it, and the mix fades over to the voices
// that took the new values (core/ProgramGlide.h).

void VelkProcessor::followProgramSteps(const Modulation& modulation, const Velk::EffectValues& effects)
{
    // The block's values were read before the count: a value of a step read
    // there shows here as a changed count.
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint32_t steps = programSteps.load();
    const bool stepped = steps != glide.seenSteps;
    glide.seenSteps = steps;
    if (stepped && glide.heardValid && !glide.active)
        startGlide();
    if (glide.active)
    {
        // Only until the fade begins: a further step during it goes straight
        // to the new voices, which are partly heard by then.
        glide.holding = glide.done == 0 && (steps & 1u) != 0;
        return;
    }
    glide.heardSettings = settings;
    glide.heardBend = pitchBend;
    glide.heardEffects = effects;
    glide.heardModulation = modulation;
    glide.heardValid = true;
}

void VelkProcessor::startGlide()
{
    voiceLanes.flush();
    glide.lanes.flush();
    for (int k = 0; k < numVoices; ++k)
        glide.voices[k] = voices[k];
    glide.settings = glide.heardSettings;
    glide.octaveOffset = glide.heardSettings.pitchOffset - glide.heardBend;
    glide.settings.pitchOffset = pitchBend + glide.octaveOffset;
    glide.effects = glide.heardEffects;
    glide.modulation = glide.heardModulation;
    glide.done = 0;
    glide.active = true;
}

// The old voices hear the releases too; notes that start during the fade
// start only among the new ones.
void VelkProcessor::releaseGlide(int note)
{
    if (!glide.active)
        return;
    glide.lanes.flush();
    for (auto& v : glide.voices)
        if (v.active && (note < 0 || (v.held && v.note == note)))
            v.release();
}

// The trim of sample i of the piece: it glides along the fade's own ramp.
float VelkProcessor::glideTrim(int i, const Velk::EffectValues& now) const
{
    return glide.effects.trim + (now.trim - glide.effects.trim) * glide.weight(glide.done, i);
}

// Each side is weighed by its own trim over the trim in use, so that after the
// trim the voices fade from the old program's level to the new one's, not
// through the product of the two ramps (a quiet program with a large trim
// beside a loud one with a small trim would otherwise swell far past both).
void VelkProcessor::fadeGlide(int length, const Velk::EffectValues& now)
{
    float* mix = mixBuffer.getWritePointer(0);
    const float* old = glide.mix.getReadPointer(0);
    for (int i = 0; i < length; ++i)
    {
        const float w = glide.weight(glide.done, i);
        const float trim = glideTrim(i, now);
        float a = 1.0f - w, b = w;
        if (trim > 1.0e-6f)
        {
            a *= glide.effects.trim / trim;
            b *= now.trim / trim;
        }
        mix[i] = old[i] * a + mix[i] * b;
    }
}

// The effects take their values a slice at a time, the trim sample by sample.
void VelkProcessor::processEffectsGliding(int length, juce::AudioBuffer<float>& piece,
                                          const Velk::EffectValues& now)
{
    if (piece.getNumChannels() < 2 || ekoLine.empty() || korus.lines[0].buffer.empty())
    {
        processEffects(length, piece, now);
        return;
    }
    const int n = std::min({length, piece.getNumSamples(), mixBuffer.getNumSamples()});
    float* mix = mixBuffer.getWritePointer(0);
    float* left = piece.getWritePointer(0);
    float* right = piece.getWritePointer(1);
    constexpr int slice = Velk::ProgramGlide::effectSlice;
    float trims[slice];
    for (int s = 0; s < n; s += slice)
    {
        const int count = std::min(slice, n - s);
        for (int j = 0; j < count; ++j)
            trims[j] = glideTrim(s + j, now);
        const float w = glide.weight(glide.done, s + count / 2);
        runEffectChain(mix + s, left + s, right + s, count, Velk::between(glide.effects, now, w), trims);
    }
}

void VelkProcessor::advanceGlide(int length)
{
    if (!glide.holding)
        glide.done += length;
    if (glide.done >= glide.length)
    {
        glide.active = false;
        glide.lanes.flush();
    }
}
