#include "AudioChecks.h"
#include "ClickChecks.h"
#include "core/VectorIsa.h"
#include "presets/BankFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace AudioChecks;
using namespace ClickChecks;

namespace
{
enum class Playing
{
    held,    // one note held from the start
    tails,   // the note struck and released in each program, so steps fall in its release
    midPush, // held, with an audio block while the step's values go in, once half of them are
};

// Steps through the programs in the order given, each a programStretch after
// the last, the way a host selects a program: from the message thread, between
// blocks.
std::vector<StepMeasure> stepWhilePlaying(VelkProcessor& p, const std::vector<int>& programs, int note,
                                          Playing playing)
{
    const bool blockAmidValues = playing == Playing::midPush;
    const int blocksPerProgram = programStretch / clickBlock;
    Recording r(programStretch * (int)programs.size() + clickBlock * (int)programs.size());

    // A host's audio thread that comes in between two of the values.
    struct MidPush : juce::AudioProcessorParameter::Listener
    {
        VelkProcessor& p;
        Recording& r;
        bool armed = false;
        MidPush(VelkProcessor& processor, Recording& recording) : p(processor), r(recording) {}
        void parameterValueChanged(int, float) override
        {
            if (armed)
                r.play(p);
            armed = false;
        }
        void parameterGestureChanged(int, bool) override {}
    } midPush(p, r);
    auto* middle = p.rowParameters[Velk::numParams / 2];
    middle->addListener(&midPush);

    std::vector<int> stepsAt;
    for (size_t k = 0; k < programs.size(); ++k)
    {
        stepsAt.push_back(r.length);
        midPush.armed = blockAmidValues;
        p.setCurrentProgram(programs[k]);
        midPush.armed = false;
        for (int b = 0; b < blocksPerProgram; ++b)
        {
            // A struck note: on after the step has settled and been measured
            // (about 80 ms), off 40 ms later.
            juce::MidiBuffer midi;
            if (playing != Playing::tails ? k == 0 && b == 0 : b == 15)
                midi.addEvent(noteOn(note), 0);
            if (playing == Playing::tails && b == 23)
                midi.addEvent(noteOff(note), 0);
            r.play(p, midi);
        }
    }
    middle->removeListener(&midPush);

    std::vector<StepMeasure> steps;
    for (size_t k = 1; k < programs.size(); ++k)
    {
        steps.push_back(measureStep(r.out, stepsAt[k], programs[k - 1], programs[k]));
    }
    return steps;
}

std::vector<int> wholeBankInOrder()
{
    std::vector<int> order;
    for (int i = 0; i < 128; ++i)
        order.push_back(i);
    return order;
}

// FNV-1a over the bits of both channels.
uint64_t renderHash(const juce::AudioBuffer<float>& b)
{
    uint64_t h = 14695981039346656037ull;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, b.getReadPointer(ch) + i, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// A program chosen before playing, a chord struck, bent, a filter and the
// sustain turned while it sounds and the notes released: everything but a
// program step while playing.
uint64_t unsteppedRender(int program)
{
    VelkProcessor p;
    prepare(p, clickRate, clickBlock);
    p.setCurrentProgram(program);
    p.seedModulation(7);
    const int total = 60 * clickBlock;
    juce::AudioBuffer<float> out(2, total), block(2, clickBlock);
    for (int b = 0; b * clickBlock < total; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent(noteOn(57), 0);
            midi.addEvent(noteOn(64), 100);
        }
        if (b == 12)
            midi.addEvent(juce::MidiMessage::pitchWheel(1, 10000), 30);
        if (b == 20)
            setRoles(
                p,
                {{Velk::Role::cutoff1, 3.0f}, {Velk::Role::ampSustain, 2.0f}, {Velk::Role::korusMix, 6.0f}});
        if (b == 40)
        {
            midi.addEvent(noteOff(57), 10);
            midi.addEvent(noteOff(64), 200);
        }
        p.processBlock(block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom(ch, b * clickBlock, block, ch, 0, clickBlock);
    }
    return renderHash(out);
}
} // namespace

// Renders without a program step while playing stay what they were, to the
// bit, on every vector set: the hashes were taken before program steps faded.
TEST(ProgramStepClicks, RendersWithoutAStepAreUnchanged)
{
    struct Case
    {
        const char* isa;
        int program;
        uint64_t hash;
    } cases[] = {
        {"plain", 0, 0x0a0748c564539e7dull},   {"plain", 5, 0x450f5b1c6a7f57efull},
        {"plain", 23, 0x488e9faa4ad1d68eull},  {"plain", 47, 0x47605d55a6c8fe2bull},
        {"plain", 98, 0xd9264f1bc79707d5ull},  {"plain", 127, 0x6459a9d83d07eab9ull},
        {"avx2", 0, 0x710bb99e7aeda5c5ull},    {"avx2", 5, 0x1de7d9168aa8db16ull},
        {"avx2", 23, 0x664d95ea16290f1dull},   {"avx2", 47, 0xe3e9574feb29f414ull},
        {"avx2", 98, 0xaa80bef1461b07b6ull},   {"avx2", 127, 0x4765b7cfd4321965ull},
        {"avx512", 0, 0x710bb99e7aeda5c5ull},  {"avx512", 5, 0x1de7d9168aa8db16ull},
        {"avx512", 23, 0x664d95ea16290f1dull}, {"avx512", 47, 0xe3e9574feb29f414ull},
        {"avx512", 98, 0xaa80bef1461b07b6ull}, {"avx512", 127, 0x4765b7cfd4321965ull},
    };
    Velk::forEachVectorIsa(
        [&](Velk::VectorIsa isa)
        {
            for (const auto& c : cases)
                if (std::strcmp(c.isa, Velk::vectorIsaName(isa)) == 0)
                {
                    SCOPED_TRACE(std::string(c.isa) + ", program " + std::to_string(c.program));
                    EXPECT_EQ(unsteppedRender(c.program), c.hash);
                }
        });
}

// A held note through every neighbouring pair of the built-in bank, stepped
// with the processor's own program selection, which is what the editors, the
// LV2 preset restore and the framework's VST3 program parameter all call.
TEST(ProgramStepClicks, NoStepBetweenNeighbouringProgramsClicks)
{
    VelkProcessor p;
    prepare(p, clickRate, clickBlock);
    p.seedModulation(40);
    expectNoClicks(stepWhilePlaying(p, wholeBankInOrder(), 60, Playing::held));
}

// Each program's note struck and let go, so that the steps come in its
// release and the effects' tails.
TEST(ProgramStepClicks, NoStepInAReleaseTailClicks)
{
    VelkProcessor p;
    prepare(p, clickRate, clickBlock);
    p.seedModulation(42);
    expectNoClicks(stepWhilePlaying(p, wholeBankInOrder(), 72, Playing::tails));
}

// The same steps with an audio block between the first and the second half of
// the 82 values, as a host's audio thread may come in while they go in.
TEST(ProgramStepClicks, ABlockAmidTheValuesDoesNotClick)
{
    VelkProcessor p;
    prepare(p, clickRate, clickBlock);
    p.seedModulation(41);
    expectNoClicks(stepWhilePlaying(p, wholeBankInOrder(), 48, Playing::midPush));
}
