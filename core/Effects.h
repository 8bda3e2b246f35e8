#pragma once

#include <vector>

namespace Velk
{
// One first-order all-pass stage of the phaser.
struct FazorStage
{
    float coefficient = 0.0f;
    float state = 0.0f;
};

// One-pole DC blocker: y = coefficient * lastOutput + (x - lastInput).
struct DcBlocker
{
    float coefficient = 0.999f;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
};

// Six delay-line pitch shifters in three cascaded pairs.
struct Korus
{
    struct Line
    {
        std::vector<float> buffer;
        int write = 0;
        float maxDelay = 2880.0f;
        float phase = 0.0f;
    };
    Line lines[6];
};

// The chain's parameters and the program trim, as one block reads them.
struct EffectValues
{
    float fazorRate = 0.0f, fazorFreq = 0.0f, fazorWidth = 0.0f, fazorMix = 0.0f;
    float korusShift = 0.0f, korusMix = 0.0f;
    float ekoDelay = 0.0f, ekoRepeat = 0.0f, ekoMix = 0.0f;
    float reverbMix = 0.0f, reverbSize = 0.0f, reverbDamp = 0.0f, reverbWidth = 0.0f;
    float trim = 1.0f;
};

// w of the way from a to b, each value on its own.
EffectValues between(const EffectValues& a, const EffectValues& b, float w);

// Fixed level of the mono signal before the reverb.
constexpr float monoGain = 0.025f;

// The stages, each over n samples in place (the DC blocker from in to out).
// They allocate nothing; the processor reads the parameters once per block.
struct FazorControl
{
    double step = 0.0;  // sweep phase advance per sample, in cycles
    float depth = 0.0f; // octaves
    float width = 1.0f; // octaves between stages
    float wet = 0.0f;
    double sampleRate = 44100.0;
};
void runFazor(FazorStage (&stages)[4], double& phase, int& counter, const FazorControl& control, float* x,
              int n);

// shift in octaves; wet 0..1.
void runKorus(Korus& korus, float shift, float wet, float* x, int n);

// target delay in samples; feedback already limited.
void runEko(std::vector<float>& line, int& write, float& delay, float target, float feedback, float wet,
            float* x, int n);

void runDcBlocker(DcBlocker& blocker, const float* in, float* out, int n, float gain);

// tanh, to within 4e-7, never beyond +-1; NaN gives 0.
void saturate(float* x, int n);
} // namespace Velk
