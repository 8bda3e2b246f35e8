// The modern panel's program and file menus on a real display: a pick acts
// while the panel lives and does nothing once the panel is gone.
#include "GuiHarness.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"

#include <gtest/gtest.h>

#include <functional>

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
    const auto open = [](Modern::Panel& panel) { panel.fileMenu(); };
    processor.setCurrentProgram(7);
    EXPECT_EQ(pick(processor, open, 1, true), 7);
    EXPECT_EQ(pick(processor, open, 1, false), 0);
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
