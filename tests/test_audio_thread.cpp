// The audio thread with the editor open: the announcements it makes to the
// host (the first block after a restore, the answers to a host's requests)
// allocate nothing while either view's controls follow the parameters.
#include "AllocationCounter.h"
#include "AudioChecks.h"
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "editor/ParameterLink.h"
#include "editor/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace Velk;

namespace
{
// Every value the host was told, by parameter index; sized ahead, since the
// audio thread calls it.
struct ToldValues : juce::AudioProcessorListener
{
    std::vector<int> told;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (index >= 0 && (size_t)index < told.size())
            ++told[(size_t)index];
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

// A project with a program picked and edited.
juce::MemoryBlock pickedAndEdited()
{
    VelkProcessor p;
    p.setCurrentProgram(6);
    AudioChecks::setPlain(p, ids()[Role::lfoWave], 5.0f);
    AudioChecks::setPlain(p, ids()[Role::octave], 8.75f);
    return AudioChecks::stateOf(p);
}

// Heap operations `work` makes on a thread of its own, as a host's audio thread.
long heapOperationsOnAnotherThread(const std::function<void()>& work)
{
    long operations = -1;
    std::thread audio(
        [&]
        {
            AllocationCounter::Scope scope;
            work();
            operations = scope.count() + scope.frees();
        });
    audio.join();
    return operations;
}
} // namespace

TEST(AudioThread, AnnouncementsWithTheEditorOpenAllocateNothing)
{
    const auto project = pickedAndEdited();
    const int octaveRow = ids()[Role::octave];
    const struct
    {
        const char* what;
        // Makes the announcement on another thread; its heap operations.
        std::function<long(VelkProcessor&)> announce;
        int rowsTold;
    } announcements[] = {
        {"the first block after a restore",
         [&project](VelkProcessor& p)
         {
             p.setStateInformation(project.getData(), (int)project.getSize());
             juce::AudioBuffer<float> audio(2, 256);
             juce::MidiBuffer midi;
             return heapOperationsOnAnotherThread([&] { p.processBlock(audio, midi); });
         },
         numParams},
        {"an answer for one row",
         [octaveRow](VelkProcessor& p)
         { return heapOperationsOnAnotherThread([&] { p.announceParameters(octaveRow); }); },
         1},
        {"an answer for every row",
         [](VelkProcessor& p) { return heapOperationsOnAnotherThread([&] { p.announceParameters(); }); },
         numParams},
    };
    for (const bool classic : {true, false})
        for (const auto& a : announcements)
        {
            SCOPED_TRACE(std::string(classic ? "classic: " : "modern: ") + a.what);
            VelkProcessor p;
            AudioChecks::prepare(p, 48000.0, 256);
            p.classicView.store(classic);
            std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
            GuiHarness::pump();
            ToldValues host;
            host.told.assign((size_t)p.getParameters().size(), 0);
            p.addListener(&host);

            EXPECT_EQ(a.announce(p), 0);
            int rows = 0;
            for (const int n : host.told)
                rows += n > 0 ? 1 : 0;
            EXPECT_EQ(rows, a.rowsTold);
            p.removeListener(&host);
            GuiHarness::pump();
        }
}

// A control's link passes on a change made on the message thread at once, and
// one made on another thread (host automation, the announcements) only when
// the message thread's timer comes by, with the value then current.
TEST(AudioThread, ControlsFollowChangesFromEveryThread)
{
    VelkProcessor p;
    auto* parameter = p.rowParameters[ids()[Role::volume]];
    std::vector<float> seen;
    Velk::ParameterLink link(*parameter, [&seen](float plain) { seen.push_back(plain); });

    parameter->setValueNotifyingHost(parameter->convertTo0to1(3.0f));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen.back(), 3.0f);

    const struct
    {
        const char* what;
        std::function<void()> change;
    } elsewhere[] = {
        {"host automation", [&] { parameter->setValueNotifyingHost(parameter->convertTo0to1(6.0f)); }},
        {"an announcement", [&] { p.announceParameters(ids()[Role::volume]); }},
    };
    for (const auto& e : elsewhere)
    {
        SCOPED_TRACE(e.what);
        seen.clear();
        EXPECT_EQ(heapOperationsOnAnotherThread(e.change), 0);
        EXPECT_TRUE(seen.empty()) << "nothing is called back off the message thread";
        Velk::ParameterLink::passOnMarked();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FLOAT_EQ(seen.back(), 6.0f);
        Velk::ParameterLink::passOnMarked();
        EXPECT_EQ(seen.size(), 1u) << "once";
    }

    // The timer does the same by itself; bounded only so that a failure ends.
    seen.clear();
    heapOperationsOnAnotherThread([&] { parameter->setValueNotifyingHost(parameter->convertTo0to1(2.0f)); });
    for (int i = 0; i < 500 && seen.empty(); ++i)
    {
        GuiHarness::pump();
        juce::Thread::sleep(10);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen.back(), 2.0f);
}
