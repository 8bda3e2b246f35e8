// The modern panel's program, file and random menus on a real display: each
// opens at its action, and a pick acts while the panel lives and does nothing
// once the panel is gone.
#include "GuiHarness.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// Opens a menu of the panel in a desktop window and picks `id`; the panel is
// deleted before the result arrives when `deleteFirst`.
int pick(VelkProcessor& processor, const std::function<void(Modern::Panel&)>& open, int id, bool deleteFirst)
{
    auto panel = std::make_unique<Modern::Panel>(processor, nullptr);
    panel->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible(true);
    panel->toFront(true);
    GuiHarness::pump();

    open(*panel);
    GuiHarness::pump();
    auto* modal = juce::ModalComponentManager::getInstance();
    EXPECT_GT(modal->getNumModalComponents(), 0);
    if (modal->getNumModalComponents() > 0)
        modal->getModalComponent(0)->exitModalState(id);
    if (deleteFirst)
        panel.reset();
    GuiHarness::pump();
    panel.reset();
    GuiHarness::pump();
    return processor.getCurrentProgram();
}
} // namespace

TEST(ModernPanelMenus, ProgramMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto open = [](Modern::Panel& panel) { panel.patchMenu(); };
    EXPECT_EQ(pick(processor, open, 12, false), 11);
    EXPECT_EQ(pick(processor, open, 40, true), 11);
}

TEST(ModernPanelMenus, FileMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto fromBank = [](Modern::Panel& panel) { panel.fileMenu(Modern::TopBar::bank); };
    const auto fromFiles = [](Modern::Panel& panel) { panel.fileMenu(Modern::TopBar::files); };
    processor.setCurrentProgram(7);
    EXPECT_EQ(pick(processor, fromBank, 1, true), 7);
    EXPECT_EQ(pick(processor, fromFiles, 1, false), 0);
}

TEST(ModernPanelMenus, RandomMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto open = [](Modern::Panel& panel) { panel.randomMenu(); };
    const auto name = processor.getProgramName(0);
    pick(processor, open, 5, true); // "Bass", with the panel gone
    EXPECT_EQ(processor.getProgramName(0), name);
    pick(processor, open, 5, false);
    EXPECT_NE(processor.getProgramName(0), name);
}

TEST(ModernPanelMenus, MenusOpenAtTheClickedAction)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    panel.setTopLeftPosition(100, 80);
    panel.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel.setVisible(true);
    panel.toFront(true);
    GuiHarness::pump();

    auto* modal = juce::ModalComponentManager::getInstance();
    const std::pair<std::function<void()>, juce::Rectangle<int>> menus[] = {
        {[&] { panel.patchMenu(); }, Modern::TopBar::program},
        {[&] { panel.fileMenu(Modern::TopBar::bank); }, Modern::TopBar::bank},
        {[&] { panel.fileMenu(Modern::TopBar::files); }, Modern::TopBar::files},
        {[&] { panel.randomMenu(); }, Modern::TopBar::random}};
    for (const auto& [open, area] : menus)
    {
        open();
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
        EXPECT_GE(shown.getX(), action.getX() - 4) << where;
        EXPECT_LT(shown.getX(), action.getRight()) << where;
        EXPECT_NEAR(shown.getY(), action.getBottom(), 6) << where;
        menu->exitModalState(0);
        for (int i = 0; i < 500 && modal->getNumModalComponents() > 0; ++i)
            GuiHarness::pump();
    }
}
