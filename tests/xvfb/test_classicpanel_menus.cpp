// The classic panel's program menu on a real display: a pick acts while the
// panel lives and does nothing once the panel is gone.
#include "GuiHarness.h"

#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"

#include <gtest/gtest.h>

namespace
{
// Opens the panel's program menu in a desktop window and picks `id`; the
// panel is deleted before the result arrives when `deleteFirst`.
int pickProgram(VelkProcessor& processor, int id, bool deleteFirst)
{
    auto panel = std::make_unique<VelkPanel>(processor, nullptr);
    panel->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible(true);
    panel->toFront(true);
    GuiHarness::pump();

    panel->patchMenu();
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

TEST(ClassicPanelMenus, ProgramMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    EXPECT_EQ(pickProgram(processor, 12, false), 11);
    EXPECT_EQ(pickProgram(processor, 40, true), 11);
}
