#pragma once

#include "core/Settings.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Velk
{
// One of the nine voices: a 16-harmonic additive oscillator morphing between
// two harmonic sets, played as two drifting copies, through the line filters
// and the main filter section.
struct Voice
{
    struct DriftWalk
    {
        float value = 0.0f;
        float target = 0.0f;
        int countdown = 0;
    };

    struct Envelope
    {
        int stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
        float level = 0.0f;
        float attackStep = 1.0f;
        float decayCoef = 0.0f;
        float releaseCoef = 0.0f;
        float sustain = 1.0f;
    };

    // State-variable filter stage (trapezoidal integration).
    struct Filter
    {
        float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float ic1 = 0.0f, ic2 = 0.0f;
        float low = 0.0f, band = 0.0f, high = 0.0f;
    };

    struct LineFilter
    {
        Filter svf;
        int type = 0; // 0 Off, 1 Low, 2 Band, 3 High, 4 Peak
        float peakBoost = 0.0f;
    };

    void start(int note, const Settings& settings);
    void release();
    void reset();
    void render(float* out, int first, int count, const Settings& settings);

    bool active = false;
    bool held = false;
    int note = -1;
    uint32_t age = 0;
    float morph = 0.0f;
    float cents[2] = {0.0f, 0.0f};
    float pitch = 5.0f;
    int controlCounter = 0;
    int lfoDelayCount = 0;
    double phase1 = 0.0;
    double increment1 = 0.0;
    bool twoCopies = false;
    double phase2 = 0.0;
    double increment2 = 0.0;
    float gain1 = 1.0f;
    float gain1Step = 0.0f;
    float gain2 = 0.0f;
    float gain2Step = 0.0f;
    DriftWalk walks[2];
    float spread[2] = {0.0f, 0.0f};
    juce::Random walkRandom;
    float amplitudesA[16] = {};
    float stepsA[16] = {};
    float amplitudesB[16] = {};
    float stepsB[16] = {};
    LineFilter lineFilters[2];
    Envelope waveEnv;
    Envelope filterEnv;
    Envelope ampEnv;
    Filter mainFilters[3];
};
} // namespace Velk
