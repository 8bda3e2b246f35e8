#pragma once

// Measuring clicks at a sound change while a note plays: the largest
// sample-to-sample change where the sound changes against the largest in the
// 50 ms before and after.

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ClickChecks
{
constexpr double clickRate = 48000.0;
constexpr int clickBlock = 256;
// Each sound plays this long before the next change: 38 blocks, about 203 ms.
constexpr int programStretch = 38 * clickBlock;
// The quiet before a change and after it has settled, 50 ms each; the change
// itself may take this long to settle (the longest glide is 10 ms).
constexpr int referenceWindow = 2400;
constexpr int settleTime = 1024;
// Changes this small are below hearing whatever the reference (a silent program).
constexpr float inaudibleChange = 1.0e-4f;

// The largest change between neighbouring samples of either channel, over the
// changes into samples [from, to); where it is, if asked.
inline float largestChange(const juce::AudioBuffer<float>& b, int from, int to, int* where = nullptr)
{
    float m = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = b.getReadPointer(ch);
        for (int i = std::max(from, 1); i < std::min(to, b.getNumSamples()); ++i)
            if (std::abs(x[i] - x[i - 1]) > m)
            {
                m = std::abs(x[i] - x[i - 1]);
                if (where != nullptr)
                    *where = i;
            }
    }
    return m;
}

struct StepMeasure
{
    int from = 0, to = 0;
    int at = 0; // samples after the step of its largest change
    float before = 0.0f, during = 0.0f, after = 0.0f;
    float reference() const { return std::max(before, after); }
    bool clicks() const { return during > 2.0f * reference() && during > inaudibleChange; }
    std::string text() const
    {
        char line[160];
        std::snprintf(line, sizeof line, "%3d -> %3d: before %.6f, step %.6f at +%d, after %.6f (%.2f times)",
                      from, to, before, during, at, after, reference() > 0.0f ? during / reference() : 0.0f);
        return line;
    }
};

// The step at sample `at` of `out`, from sound `from` to sound `to`.
inline StepMeasure measureStep(const juce::AudioBuffer<float>& out, int at, int from, int to)
{
    StepMeasure m;
    m.from = from;
    m.to = to;
    m.before = largestChange(out, at - referenceWindow, at);
    m.during = largestChange(out, at, at + settleTime, &m.at);
    m.at -= at;
    m.after = largestChange(out, at + settleTime, at + settleTime + referenceWindow);
    return m;
}

// The output so far, block after block.
struct Recording
{
    juce::AudioBuffer<float> out;
    int length = 0;
    juce::AudioBuffer<float> block{2, clickBlock};

    explicit Recording(int capacity) : out(2, capacity) {}

    void play(VelkProcessor& p, const juce::MidiBuffer& events = {})
    {
        juce::MidiBuffer midi(events);
        p.processBlock(block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom(ch, length, block, ch, 0, clickBlock);
        length += clickBlock;
    }
};

// Fails with the table of the steps that click; prints the worst step.
inline void expectNoClicks(const std::vector<StepMeasure>& steps)
{
    std::string table;
    int clicking = 0;
    const StepMeasure* worst = nullptr;
    for (const auto& s : steps)
    {
        const float ratio = s.during / std::max(s.reference(), inaudibleChange);
        if (worst == nullptr || ratio > worst->during / std::max(worst->reference(), inaudibleChange))
            worst = &s;
        if (s.clicks())
        {
            ++clicking;
            table += s.text() + "\n";
        }
    }
    if (worst != nullptr)
        std::printf("worst step %s\n", worst->text().c_str());
    EXPECT_EQ(clicking, 0) << clicking << " of " << steps.size() << " steps click:\n" << table;
}
} // namespace ClickChecks
