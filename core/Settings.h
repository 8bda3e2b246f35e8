#pragma once

#include "core/Units.h"

namespace Velk
{
// The per-block snapshot of the live parameters in the voices' units.
// Plain data: no pointers, no strings.
struct Settings
{
    double sampleRate = 44100.0;
    float harmonicsA[numHarmonics] = {}; // entry h is harmonic h + 1
    float harmonicsB[numHarmonics] = {};
    float waveAttack = 0.0f;
    float waveDecay = 0.0f;
    float waveSustain = 0.0f;
    float waveRelease = 0.0f;
    float filterAttack = 0.0f;
    float filterDecay = 0.0f;
    float filterSustain = 0.0f;
    float filterRelease = 0.0f;
    float ampAttack = 0.0f;
    float ampDecay = 0.0f;
    float ampSustain = 0.0f;
    float ampRelease = 0.0f;
    float waveEnvAmount = 0.0f;
    float filterEnvAmount = 0.0f;
    float volume = 5.0f;
    float cutoff1 = 5.0f;
    float cutoff2 = 5.0f;
    float cutoff3 = 5.0f;
    float resonance = 0.7f; // mainFilterQ of Filter Resonance
    float shift1 = 0.0f;
    float shift2 = 0.0f;
    float lfoToWave = 0.0f;
    float lfoToFilter = 0.0f;
    float pitchOffset = 0.0f; // octaves: pitch bend plus the Octave step
    float detune = 0.0f;      // cents
    float drift = 0.0f;       // Drift / 10
    int lineType[2] = {0, 0};
    float lineCutoff[2] = {880.0f, 880.0f}; // Hz
    float lineResonance[2] = {3.0f, 3.0f};
    float lfoDelay = 0.0f; // seconds
    float vibrato = 0.0f;  // written by block processing before each sub-block
    float lfo = 0.0f;      // -5..+5, likewise
};
} // namespace Velk
