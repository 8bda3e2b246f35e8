// The LFO wave list's menu, shown for real and picked.
#include "MenuPick.h"

#include "core/PluginProcessor.h"
#include "editor/ArtControl.h"
#include "editor/ControlDefs.h"
#include "tests/GuiHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Runs the message loop until `done` holds or about five seconds have passed.
template <typename Done> bool pumpUntil(Done done)
{
    // Checks `done` before each of up to 500 pumps, 10 ms apart, so a condition that already holds
    // returns at once.
    for (int i = 0; i < 500 && !done(); ++i)
    {
        GuiHarness::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}
} // namespace

TEST(WaveMenuOnScreen, RightClickShowsTheMenuAndAPickSetsTheWave)
{
    VelkProcessor processor;
    const auto& row = Velk::controlDefs[42];
    auto& param = *processor.parameters.getParameter(Velk::paramDef(row.param).id);
    // Starts the wave at its lowest value, so a later reading of 3.0 can only come from the menu's
    // pick.
    param.setValueNotifyingHost(0.0f);

    juce::Component window;
    window.setSize(200, 200);
    auto control = std::make_unique<ArtControl>(processor, row);
    control->setTopLeftPosition(20, 20);
    window.addAndMakeVisible(*control);
    // The window goes on the desktop with the focus, since a menu opened without it closes at
    // once.
    MenuPick::showFocused(window);

    const juce::Point<float> at(10, 10);
    control->mouseDown(GuiHarness::mouseAt(*control, at, at, juce::ModifierKeys::rightButtonModifier));
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() > 0; }));
    // Item 4 should set the wave's value to 3, one below the item's number, as the next check
    // expects.
    modal->getModalComponent(0)->exitModalState(4); // "Triangle"
    ASSERT_TRUE(pumpUntil([&] { return param.convertFrom0to1(param.getValue()) == 3.0f; }));

    // A result that arrives after its control is gone does nothing.
    control->mouseDown(GuiHarness::mouseAt(*control, at, at, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() > 0; }));
    // The control is destroyed while its menu is still open, so the result of 2 below finds no
    // control, and the wave must stay at 3.
    control.reset();
    modal->getModalComponent(0)->exitModalState(2);
    pumpUntil([&] { return modal->getNumModalComponents() == 0; });
    GuiHarness::pump();
    EXPECT_EQ(param.convertFrom0to1(param.getValue()), 3.0f);
    window.removeFromDesktop();
}
