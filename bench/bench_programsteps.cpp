// Program steps while a chord sounds: what the audio thread spends with no
// step, and with a step every 100 ms, each fading over 10 ms. Only the blocks
// are timed; the steps themselves run between them, as a host's message thread
// makes them.

#include "Registry.h"

#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr double stepsRate = 48000.0;
constexpr int stepsBlock = 256;
constexpr int stepsSeconds = 4;

struct StepCost
{
    double realTime = 0.0;     // seconds of audio per CPU second
    double fadingBlock = 0.0;  // mean microseconds of a block that fades
    double steadyBlock = 1e30; // and of one that does not
};

// The best of five runs of each figure.
StepCost costWithSteps(int blocksPerStep)
{
    StepCost best;
    best.fadingBlock = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        VelkProcessor p;
        Velk::prepareOffline(p, stepsRate, stepsBlock);
        p.setCurrentProgram(3);
        juce::AudioBuffer<float> buffer(2, stepsBlock);
        juce::MidiBuffer midi;
        for (int note : {48, 55, 60, 64})
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        const int blocks = (int)(stepsSeconds * stepsRate) / stepsBlock;
        double spent = 0.0, fading = 0.0, steady = 0.0;
        int fadingBlocks = 0, steadyBlocks = 0;
        int program = 3;
        for (int b = 0; b < blocks; ++b)
        {
            if (blocksPerStep > 0 && b > 0 && b % blocksPerStep == 0)
                p.setCurrentProgram(program = (program + 1) % 8);
            const bool wasFading = p.glide.active;
            const double start = Bench::cpuSeconds();
            p.processBlock(buffer, midi);
            const double took = Bench::cpuSeconds() - start;
            spent += took;
            // A fade began, went on or ended within the block.
            const bool faded = wasFading || p.glide.active;
            (faded ? fading : steady) += took;
            (faded ? fadingBlocks : steadyBlocks) += 1;
            midi.clear();
        }
        best.realTime = std::max(best.realTime, blocks * stepsBlock / stepsRate / spent);
        if (fadingBlocks > 0)
            best.fadingBlock = std::min(best.fadingBlock, 1e6 * fading / fadingBlocks);
        if (steadyBlocks > 0)
            best.steadyBlock = std::min(best.steadyBlock, 1e6 * steady / steadyBlocks);
    }
    return best;
}

void programSteps()
{
    const int per100ms = (int)(0.1 * stepsRate) / stepsBlock;
    const auto steady = costWithSteps(0);
    const auto stepping = costWithSteps(per100ms);
    std::printf(
        "steps  four notes, block %d: no step %7.1fx real time (%.1f us a block); a step every 100 ms "
        "%7.1fx (%.1f us a steady block, %.1f us a fading one)\n",
        stepsBlock, steady.realTime, steady.steadyBlock, stepping.realTime, stepping.steadyBlock,
        stepping.fadingBlock);
}

const Bench::Register stepsCase("program steps", programSteps);
} // namespace
