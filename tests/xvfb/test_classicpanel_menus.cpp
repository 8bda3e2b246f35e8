// The classic panel's menus on a real display: a pick acts while the panel
// lives and does nothing once the panel is gone.
#include "GuiHarness.h"

#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"

#include <gtest/gtest.h>

namespace
{
// Opens one of the panel's menus in a desktop window and picks `id`; the
// panel is deleted before the result arrives when `deleteFirst`.
void pick(VelkProcessor& processor, void (VelkPanel::*open)(), int id, bool deleteFirst)
{
    auto panel = std::make_unique<VelkPanel>(processor, nullptr);
    panel->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible(true);
    panel->toFront(true);
    GuiHarness::pump();

    ((*panel).*open)();
    GuiHarness::pump();
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_GT(modal->getNumModalComponents(), 0);
    modal->getModalComponent(0)->exitModalState(id);
    if (deleteFirst)
        panel.reset();
    GuiHarness::pump();
    panel.reset();
    GuiHarness::pump();
}
} // namespace

TEST(ClassicPanelMenus, ProgramMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    pick(processor, &VelkPanel::patchMenu, 12, false);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
    pick(processor, &VelkPanel::patchMenu, 40, true);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
}

TEST(ClassicPanelMenus, BankMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    processor.changeProgramName(0, "Renamed");
    pick(processor, &VelkPanel::loadBank, 1, true);
    EXPECT_EQ(processor.getProgramName(0), "Renamed");
    pick(processor, &VelkPanel::loadBank, 1, false);
    EXPECT_NE(processor.getProgramName(0), "Renamed");
}
