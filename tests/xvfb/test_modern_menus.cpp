// The modern panel's program, file and random menus on a real display: a
// pick acts while the panel lives and does nothing once the panel is gone.
#include "MenuPick.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"

#include <gtest/gtest.h>

namespace
{
void pick(VelkProcessor& processor, void (Modern::Panel::*open)(), int id, bool deleteFirst)
{
    MenuPick::pick(std::make_unique<Modern::Panel>(processor, nullptr), open, id, deleteFirst);
}
} // namespace

TEST(ModernPanelMenus, ProgramMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    pick(processor, &Modern::Panel::patchMenu, 12, false);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
    pick(processor, &Modern::Panel::patchMenu, 40, true);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
}

TEST(ModernPanelMenus, FileMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    processor.setCurrentProgram(7);
    pick(processor, &Modern::Panel::fileMenu, 1, true); // "Built-in bank", with the panel gone
    EXPECT_EQ(processor.getCurrentProgram(), 7);
    pick(processor, &Modern::Panel::fileMenu, 1, false);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST(ModernPanelMenus, RandomMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto name = processor.getProgramName(0);
    pick(processor, &Modern::Panel::randomMenu, 5, true); // "Bass", with the panel gone
    EXPECT_EQ(processor.getProgramName(0), name);
    pick(processor, &Modern::Panel::randomMenu, 5, false);
    EXPECT_NE(processor.getProgramName(0), name);
}
