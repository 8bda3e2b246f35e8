#pragma once

#include "core/Settings.h"

#include <juce_core/juce_core.h>

#include <cmath>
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

    // Straightforward per-sample evaluation with nothing memoised; render()
    // uses it while this is set. The tests hold the fast path against it.
    bool literal = false;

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
    float amplitudesA[numHarmonics] = {};
    float stepsA[numHarmonics] = {};
    float amplitudesB[numHarmonics] = {};
    float stepsB[numHarmonics] = {};
    LineFilter lineFilters[2];
    Envelope waveEnv;
    Envelope filterEnv;
    Envelope ampEnv;
    Filter mainFilters[3];

    // Inputs of the last coefficient computations, so that the control step
    // recomputes only what changed. Pure memoisation: results are identical.
    struct Memo
    {
        // A rate of -1 marks an entry that was never computed.
        float envelope[3][4] = {{0, 0, 0, -1}, {0, 0, 0, -1}, {0, 0, 0, -1}}; // attack, decay, release, rate
        float line[2][4] = {{0, 0, 0, -1}, {0, 0, 0, -1}};                    // type, cutoff, resonance, rate
        float stage[3][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};             // cutoff, Q, rate
        // The pitch on the scale of pitchHz and its frequency; -1: none yet.
        float octaves = 0.0f, frequency = -1.0f;
        float bandFrequency = -1.0f, bandLimit = -1.0f;
        float band[numHarmonics] = {}; // each harmonic's weight towards the band limit
        double driftRate = -1.0;
        float driftCoef = 0.0f;
        float cents[2] = {0.0f, 0.0f};
        double centsFactor[2] = {1.0, 1.0}; // 2^(cents / 1200)
        // Per copy: the rotation by one phase increment, and sin and cos of the
        // phase, carried from sample to sample and recomputed from the phase
        // every 64 control steps; an age of -1 forces it.
        double rotationIncrement[2] = {-1.0, -1.0};
        int rotationAge[2] = {0, 0};
        double rotationCos[2] = {1.0, 1.0};
        double rotationSin[2] = {0.0, 0.0};
        double phasorSin[2] = {0.0, 0.0};
        double phasorCos[2] = {1.0, 1.0};
        int phasorAge[2] = {-1, -1};
    };
    Memo memo;

    // Once every 16 samples: everything that depends on parameters or the rate.
    // The lane renderer calls it with the voice's running state handed back, and
    // without harmonicSteps: it ramps the harmonics itself, from morph and the
    // band weights, for all its voices at once.
    void controlStep(const Settings& s, bool harmonicSteps = true);

private:
    void sampleStep(float& out, const Settings& s);
};

// One sample (or control step) of an envelope; the voice lanes step each
// lane with the same operations.
inline void tickEnvelope(Voice::Envelope& e)
{
    switch (e.stage)
    {
    case 1:
        e.level += e.attackStep;
        if (e.level >= 1.0f)
        {
            e.level = 1.0f;
            e.stage = 2;
        }
        break;
    case 2:
        e.level = e.sustain + (e.level - e.sustain) * e.decayCoef;
        if (std::abs(e.level - e.sustain) < 0.0005f)
        {
            e.level = e.sustain;
            e.stage = 3;
        }
        break;
    case 3:
        e.level = e.sustain;
        break;
    case 4:
        e.level *= e.releaseCoef;
        if (e.level < 0.0002f)
        {
            e.level = 0.0f;
            e.stage = 0;
        }
        break;
    default:
        break;
    }
}
} // namespace Velk
