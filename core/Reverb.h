#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

namespace Velk
{
// The framework's stereo reverb (eight combs and four all-passes a side, with
// the framework's tunings, smoothing and parameters), its output bit for bit the
// same, but with its sixteen comb filters run side by side in one vector: the
// one-sample loop of juce::Reverb spends most of its time stepping them one at a time.
class Reverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    Reverb();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters(const Parameters& newParams);
    // Sizes the lines (allocates); a line whose size stays keeps its position.
    void setSampleRate(double sampleRate);
    void reset();
    void processStereo(float* left, float* right, int numSamples) noexcept;

    static constexpr int numCombs = 16; // left 0..7, right 8..15
    static constexpr int numAllPasses = 8;
    static constexpr int numLines = numCombs + numAllPasses; // the combs first

    struct Lines
    {
        struct Line
        {
            size_t start = 0; // in memory
            int size = 0, index = 0;
        };
        Line line[numLines];
        alignas(64) float last[numCombs] = {}; // each comb's damping filter
    };

private:
    Parameters parameters;
    float gain = 0.015f;
    std::vector<float> memory; // every line, one after another
    Lines lines;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace Velk
