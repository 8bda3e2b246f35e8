// The modern panel's program, file and random menus shown for real: each opens
// at its action, a pick acts while the panel lives and does nothing once the
// panel is gone.
#include "core/PluginProcessor.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"
#include "tests/GuiHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
template <typename Done> bool pumpUntil(Done done)
{
    for (int i = 0; i < 500 && !done(); ++i)
    {
        GuiHarness::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::unique_ptr<Modern::Panel> panelOnScreen(VelkProcessor& processor)
{
    auto panel = std::make_unique<Modern::Panel>(processor, nullptr);
    panel->setTopLeftPosition(100, 80);
    panel->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible(true);
    panel->toFront(true);
    GuiHarness::pump();
    return panel;
}

juce::Component* openMenu()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    if (!pumpUntil([&] { return modal->getNumModalComponents() > 0; }))
        return nullptr;
    return modal->getModalComponent(0);
}

// Opens a menu with `open`, picks `id`, and deletes the panel before the
// result arrives when `deleteFirst`.
void pick(std::unique_ptr<Modern::Panel>& panel, const std::function<void(Modern::Panel&)>& open, int id,
          bool deleteFirst)
{
    open(*panel);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->exitModalState(id);
    if (deleteFirst)
        panel.reset();
    auto* modal = juce::ModalComponentManager::getInstance();
    pumpUntil([&] { return modal->getNumModalComponents() == 0; });
    GuiHarness::pump();
}
} // namespace

TEST(ModernMenusOnScreen, ProgramMenuOpensAtItsActionAndPicks)
{
    VelkProcessor processor;
    auto panel = panelOnScreen(processor);

    panel->patchMenu();
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const auto action = panel->localAreaToGlobal(Modern::TopBar::program);
    const auto shown = menu->getScreenBounds();
    EXPECT_GE(shown.getX(), action.getX() - 4) << shown.toString() << " / " << action.toString();
    EXPECT_LT(shown.getX(), action.getRight()) << shown.toString() << " / " << action.toString();
    EXPECT_NEAR(shown.getY(), action.getBottom(), 6) << shown.toString() << " / " << action.toString();
    menu->exitModalState(12);
    ASSERT_TRUE(pumpUntil([&] { return processor.getCurrentProgram() == 11; }));

    pick(
        panel, [](Modern::Panel& p) { p.patchMenu(); }, 40, true);
    EXPECT_EQ(processor.getCurrentProgram(), 11);
}

TEST(ModernMenusOnScreen, FileMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    processor.setCurrentProgram(5);
    auto panel = panelOnScreen(processor);
    pick(
        panel, [](Modern::Panel& p) { p.fileMenu(Modern::TopBar::bank); }, 1, false);
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    processor.setCurrentProgram(5);
    pick(
        panel, [](Modern::Panel& p) { p.fileMenu(Modern::TopBar::files); }, 1, true);
    EXPECT_EQ(processor.getCurrentProgram(), 5);
}

TEST(ModernMenusOnScreen, RandomMenuPicksOnlyWhileThePanelLives)
{
    VelkProcessor processor;
    const auto name = processor.getProgramName(0);
    auto panel = panelOnScreen(processor);
    pick(
        panel, [](Modern::Panel& p) { p.randomMenu(); }, 41, false);
    ASSERT_TRUE(pumpUntil([&] { return panel->history.size() == 1; }));
    EXPECT_EQ(processor.getProgramName(0), name);

    const float before = processor.rawValues[Velk::ids()[0]]->load();
    pick(
        panel, [](Modern::Panel& p) { p.randomMenu(); }, 4, true);
    EXPECT_EQ(processor.rawValues[Velk::ids()[0]]->load(), before);
    EXPECT_EQ(processor.getProgramName(0), name);
}
