// The modern panel's program, file and random menus on a real display: each
// opens at its action, and a pick acts while the panel lives and does nothing
// once the panel is gone.
#include "MenuPick.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// Each call builds a fresh panel, which MenuPick::pick owns and destroys.
void pickModern(VelkProcessor& processor, void (Modern::Panel::*open)(), int id, bool deleteFirst)
{
    MenuPick::pick(std::make_unique<Modern::Panel>(processor, nullptr), open, id, deleteFirst);
}
} // namespace

TEST(ModernPanelMenus, ProgramMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    // Item 12 selects program index 11; item ids run one above the index.
    pickModern(processor, &Modern::Panel::patchMenu, 12, false);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
    // With the panel deleted before the pick arrives, the program must stay 11.
    pickModern(processor, &Modern::Panel::patchMenu, 40, true);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
}

TEST(ModernPanelMenus, FileMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    // Differs from 0, so reloading the built-in bank, which selects program 0, shows up.
    processor.setCurrentProgram(7);
    pickModern(processor, &Modern::Panel::fileMenu, 1, true); // "Built-in bank", with the panel gone
    EXPECT_EQ(processor.getCurrentProgram(), 7);
    pickModern(processor, &Modern::Panel::fileMenu, 1, false);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST(ModernPanelMenus, RandomMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto name = processor.getProgramName(0);
    pickModern(processor, &Modern::Panel::randomMenu, 5, true); // "Bass", with the panel gone
    EXPECT_EQ(processor.getProgramName(0), name);
    pickModern(processor, &Modern::Panel::randomMenu, 5, false);
    EXPECT_NE(processor.getProgramName(0), name);
}

TEST(ModernPanelMenus, MenusOpenAtTheClickedAction)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    // Placed before it is shown, so the action areas sit at a known place on screen.
    panel.setTopLeftPosition(100, 80);
    MenuPick::showFocused(panel);

    auto* modal = juce::ModalComponentManager::getInstance();
    // Each opener is paired with its action's area in panel coordinates. fileMenu takes its area,
    // so bank and files each open at their own action.
    const std::pair<std::function<void()>, juce::Rectangle<int>> menus[] = {
        {[&] { panel.patchMenu(); }, Modern::TopBar::program},
        {[&] { panel.fileMenu(Modern::TopBar::bank); }, Modern::TopBar::bank},
        {[&] { panel.fileMenu(Modern::TopBar::files); }, Modern::TopBar::files},
        {[&] { panel.randomMenu(); }, Modern::TopBar::random}};
    for (const auto& [open, area] : menus)
    {
        open();
        // Waits up to 500 × 10 ms, 5 s, for the menu to appear.
        for (int i = 0; i < 500 && modal->getNumModalComponents() == 0; ++i)
        {
            GuiHarness::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(modal->getNumModalComponents(), 0);
        auto* menu = modal->getModalComponent(0);
        const auto action = panel.localAreaToGlobal(area);
        const auto shown = menu->getScreenBounds();
        const auto where = shown.toString() + " at " + action.toString();
        // The menu must start no more than 4 px left of the action and before its right edge, with
        // its top within 6 px of the action's bottom.
        EXPECT_GE(shown.getX(), action.getX() - 4) << where;
        EXPECT_LT(shown.getX(), action.getRight()) << where;
        EXPECT_NEAR(shown.getY(), action.getBottom(), 6) << where;
        // Dismissed with no item, then pumped until gone, so the next menu is not confused with
        // this one as modal component 0.
        menu->exitModalState(0);
        for (int i = 0; i < 500 && modal->getNumModalComponents() > 0; ++i)
            GuiHarness::pump();
    }
}
