// The modern view's random changes and their undo while a note is held fade
// as a program step does.
#include "AudioChecks.h"
#include "ClickChecks.h"
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "modern/Panel.h"
#include "presets/BankFormat.h"
#include "randomise/Result.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace
{
// A built-in patch as the randomiser would hand it over: deterministic, and
// far enough from the others to click if it went in unguarded.
Velk::Randomise::Result factoryResult(VelkProcessor& p, int index)
{
    const juce::ScopedLock lock(p.bankLock);
    const auto& patch = p.bank.patches[(size_t)index];
    Velk::Randomise::Result r;
    for (int row = 0; row < Velk::numParams; ++row)
        r.values.push_back(Velk::patchValue(patch, row));
    r.name = patch.name;
    r.trim = patch.trim;
    return r;
}
} // namespace

TEST(RandomChangeClicks, RandomChangesAndUndoWhileANoteIsHeldDoNotClick)
{
    namespace C = ClickChecks;
    VelkProcessor p;
    AudioChecks::prepare(p, C::clickRate, C::clickBlock);
    p.seedModulation(43);
    p.setCurrentProgram(22);
    Modern::Panel panel(p, nullptr);

    const auto generated = factoryResult(p, 23), varied = factoryResult(p, 24);
    struct Case
    {
        int from, to; // the sounds heard, for the table
        std::function<void()> act;
    } cases[] = {
        {22, 23, [&] { panel.randomise([&] { return generated; }, false); }}, // a new patch
        {23, 24, [&] { panel.randomise([&] { return varied; }, true); }},     // a variation
        {24, 23, [&] { panel.undoRandom(); }},
        {23, 48, [&] { p.setCurrentProgram(48); }},
        // Back into program 22 first, then its earlier sound: one step heard.
        {48, 22, [&] { panel.undoRandom(); }},
    };

    C::Recording r(C::programStretch * (int)(std::size(cases) + 1));
    const int blocks = C::programStretch / C::clickBlock;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(AudioChecks::noteOn(60), 0);
        r.play(p, midi);
    }
    std::vector<C::StepMeasure> steps;
    std::vector<int> stepsAt;
    for (const auto& c : cases)
    {
        stepsAt.push_back(r.length);
        c.act();
        GuiHarness::pump();
        for (int b = 0; b < blocks; ++b)
            r.play(p);
    }
    for (size_t k = 0; k < std::size(cases); ++k)
        steps.push_back(C::measureStep(r.out, stepsAt[k], cases[k].from, cases[k].to));
    C::expectNoClicks(steps);
    EXPECT_TRUE(panel.history.empty());
}
