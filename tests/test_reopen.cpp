// A project reopened in a host: the host's own selections of the restored
// program keep what the project saved; a musician's later pick loads the
// program; the first block after a restore tells the host every value.
#include "AllocationCounter.h"
#include "AudioChecks.h"
#include "TempFolder.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velk;

using AudioChecks::liveValues;
using AudioChecks::setPlain;

namespace
{
// The program each project picks and then edits; picked + 1 serves as another program.
constexpr int picked = 6;

// One 256-sample stereo block with no MIDI; in the cases below, a pick after it loads the program
// instead of keeping the saved values.
void playBlock(VelkProcessor& p)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
}

// The state of a project with a program picked and then edited.
juce::MemoryBlock editedProject(int program = picked)
{
    VelkProcessor p;
    p.setCurrentProgram(program);
    // Two parameters are moved to plain values, so the saved state differs from the program as the
    // bank holds it.
    setPlain(p, ids()[Role::lfoWave], 5.0f);
    setPlain(p, ids()[Role::octave], 8.75f);
    juce::MemoryBlock state;
    p.getStateInformation(state);
    return state;
}

// The last value each parameter index announced to the host; sized ahead,
// since the audio thread calls it.
struct HostView : juce::AudioProcessorListener
{
    std::vector<float> values;
    int calls = 0;
    void clear(size_t count)
    {
        // Filled with -1 so an index never announced stays visibly unset; the listener writes only
        // indices in range but counts every call.
        values.assign(count, -1.0f);
        calls = 0;
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        if (index >= 0 && (size_t)index < values.size())
            values[(size_t)index] = value;
        ++calls;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

enum class ReopenStep
{
    restore,
    block,
    edit,
    pickRestored,
    pickOther
};
} // namespace

TEST(Reopen, HostSelectionsOfTheRestoredProgramKeepTheSavedValues)
{
    const auto project = editedProject();
    VelkProcessor reference;
    reference.setStateInformation(project.getData(), (int)project.getSize());
    // saved is what the project restores; program is what the bank holds for the same program,
    // reached by picking another and then it.
    const auto saved = liveValues(reference);
    const float savedTrim = reference.currentTrim.load();
    reference.setCurrentProgram(picked + 1);
    reference.setCurrentProgram(picked);
    const auto program = liveValues(reference);
    // The two must differ, or the cases could not tell which one a pick loaded.
    ASSERT_NE(saved, program);

    const struct
    {
        const char* what;
        std::vector<ReopenStep> steps;
        bool keepsSaved;
    } cases[] = {
        {"the host selects the restored program", {ReopenStep::restore, ReopenStep::pickRestored}, true},
        {"the host selects it twice",
         {ReopenStep::restore, ReopenStep::pickRestored, ReopenStep::pickRestored},
         true},
        {"a pick once the project played",
         {ReopenStep::restore, ReopenStep::block, ReopenStep::pickRestored},
         false},
        {"a pick after an edit", {ReopenStep::restore, ReopenStep::edit, ReopenStep::pickRestored}, false},
        {"another program, then the restored one",
         {ReopenStep::restore, ReopenStep::pickOther, ReopenStep::pickRestored},
         false},
        {"a pick before the restore", {ReopenStep::pickRestored, ReopenStep::restore}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelkProcessor p;
        p.prepareToPlay(48000.0, 256);
        for (const auto step : c.steps)
            switch (step)
            {
            case ReopenStep::restore:
                p.setStateInformation(project.getData(), (int)project.getSize());
                break;
            case ReopenStep::block:
                playBlock(p);
                break;
            case ReopenStep::edit:
                setPlain(p, ids()[Role::volume], 1.25f);
                break;
            case ReopenStep::pickRestored:
                p.setCurrentProgram(picked);
                break;
            case ReopenStep::pickOther:
                p.setCurrentProgram(picked + 1);
                break;
            }
        // Each case ends on picked; only the values and trim tell whether a pick kept the
        // project's edits or reloaded the program.
        EXPECT_EQ(p.getCurrentProgram(), picked);
        EXPECT_EQ(liveValues(p), c.keepsSaved ? saved : program);
        EXPECT_EQ(p.currentTrim.load(), c.keepsSaved ? savedTrim : p.bank.patches[(size_t)picked].trim);
    }
}

TEST(Reopen, ANewBankLoadsItsFirstProgramEvenRightAfterARestore)
{
    // The project names program 0, which the new bank's selection selects too.
    const auto project = editedProject(0);
    TempFolder temp("velk_reopen");
    const auto file = temp.folder.getChildFile("built-in.fxb");
    VelkProcessor fresh;
    // The default processor's bank is written to a file, and its live values are those of program
    // 0 as that bank holds it.
    fresh.saveBankFile(file);
    const auto firstProgram = liveValues(fresh);

    const struct
    {
        const char* what;
        std::function<void(VelkProcessor&)> replaceBank;
    } cases[] = {
        {"the built-in bank", [](VelkProcessor& p) { p.selectFactoryBank(0); }},
        {"a bank file",
         [&file](VelkProcessor& p)
         {
             juce::String error;
             EXPECT_TRUE(p.loadBankFile(file, error)) << error;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelkProcessor p;
        p.setStateInformation(project.getData(), (int)project.getSize());
        // The restored edits must differ from program 0 so that a reload can be seen.
        ASSERT_NE(liveValues(p), firstProgram);
        c.replaceBank(p);
        EXPECT_EQ(p.getCurrentProgram(), 0);
        EXPECT_EQ(liveValues(p), firstProgram);
    }
}

TEST(Reopen, TheFirstBlockAfterARestoreAnnouncesEveryValue)
{
    const auto project = editedProject();
    VelkProcessor p;
    p.prepareToPlay(48000.0, 256);
    HostView host;
    p.addListener(&host);
    p.setCurrentProgram(picked);
    p.setStateInformation(project.getData(), (int)project.getSize());

    // A wrapper may not have passed on what it heard so far; the block tells
    // it the restored values, without allocating.
    const auto count = (size_t)p.getParameters().size();
    host.clear(count);
    long operations = 0;
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        AllocationCounter::Scope scope;
        p.processBlock(buffer, midi);
        // Both allocations and frees are counted; any heap operation during the block fails the
        // test.
        operations = scope.count() + scope.frees();
    }
    EXPECT_EQ(operations, 0);
    // Exactly one call per parameter, and each index must hold that parameter's current normalised
    // value.
    EXPECT_EQ(host.calls, numParams);
    for (int row = 0; row < numParams; ++row)
    {
        auto* param = p.parameters.getParameter(paramDef(row).id);
        EXPECT_EQ(host.values[(size_t)param->getParameterIndex()], param->getValue()) << paramDef(row).name;
    }

    // A second block must announce nothing: the full announcement comes once per restore.
    host.clear(count);
    playBlock(p);
    EXPECT_EQ(host.calls, 0);
    p.removeListener(&host);
}
