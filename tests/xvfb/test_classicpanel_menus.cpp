// The classic panel's menus on a real display: a pick acts while the panel
// lives and does nothing once the panel is gone.
#include "MenuPick.h"

#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"

#include <gtest/gtest.h>

namespace
{
void pick(VelkProcessor& processor, void (VelkPanel::*open)(), int id, bool deleteFirst)
{
    MenuPick::pick(std::make_unique<VelkPanel>(processor, nullptr), open, id, deleteFirst);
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
    GuiHarness::RecordedAlerts alerts; // answers "Discard"
    pick(processor, &VelkPanel::loadBank, 1, true);
    EXPECT_EQ(processor.getProgramName(0), "Renamed");
    EXPECT_TRUE(alerts.questions.empty());
    pick(processor, &VelkPanel::loadBank, 1, false);
    EXPECT_EQ(alerts.questions.size(), 1u);
    EXPECT_NE(processor.getProgramName(0), "Renamed");
}
