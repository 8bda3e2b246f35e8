// What the X pointer meets on a real display: a button whose menu has closed
// looks as the pointer now is, away from it, not as it was at the click; and a
// click on the end of "Modern panel" at the smallest classic size reaches the
// button, not the editor's resize grip.
#include "GuiHarness.h"
#include "MenuPick.h"
#include "RealWm.h"

#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"
#include "editor/WindowEvents.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Runs the message loop until `done`, for at most `bound`; true when `done`.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        GuiHarness::pump();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

RealWm::Handle windowOf(juce::Component& c)
{
    return (RealWm::Handle)(juce::pointer_sized_int)c.getWindowHandle();
}

// True when the screen shows `control` (a child of the desktop window `view`)
// as `look`, a picture of the whole view, has it, but for a few pixels, once
// every repaint asked for so far is on the screen.
bool screenShows(juce::Component& view, juce::Component& control, const juce::Image& look)
{
    Velk::WindowEvents::showNow(view);
    const auto area = view.getLocalArea(&control, control.getLocalBounds());
    const auto shown = RealWm::shownPixels(windowOf(view), area);
    if (!shown.isValid() || shown.getWidth() != area.getWidth() || shown.getHeight() != area.getHeight())
        return false;
    int wrong = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            wrong += GuiHarness::closeTo(shown.getPixelAt(x, y),
                                         look.getPixelAt(x + area.getX(), y + area.getY()), 6)
                         ? 0
                         : 1;
    return wrong * 200 < area.getWidth() * area.getHeight();
}

juce::Point<int> onScreen(juce::Component& c, juce::Point<int> local)
{
    return c.localPointToGlobal(local);
}

void pointTo(juce::Point<int> at)
{
    RealWm::movePointer(at.x, at.y);
}

// Shows `view` in a desktop window with the focus (a menu opened without it
// closes at once); a window manager that gives no focus gets a click on a
// spot of the view where no control lies.
void showFocused(juce::Component& view)
{
    view.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    view.setVisible(true);
    view.toFront(true);
    const auto focused = [&] { return MenuPick::hasFocus(view); };
    for (int attempt = 0; attempt < 5 && !pumpUntil(focused, 2000ms); ++attempt)
    {
        pointTo(onScreen(view, {10, 10}));
        RealWm::click();
    }
    GuiHarness::pump();
}
} // namespace

TEST(PointerLooks, AButtonLooksAsThePointerIsOnceItsMenuCloses)
{
    struct Case
    {
        const char* what;
        bool classic;
        std::function<juce::Component*(juce::Component& view)> button;
        int pick; // the item chosen; 0: closed with Escape, -1: with a click elsewhere
    };
    const auto modernAction = [](juce::Rectangle<int> area)
    { return [area](juce::Component& view) { return view.getComponentAt(area.getCentre()); }; };
    const auto classicButton = [](juce::TextButton VelkPanel::*b)
    {
        return
            [b](juce::Component& view) -> juce::Component* { return &(dynamic_cast<VelkPanel&>(view).*b); };
    };
    const Case cases[] = {
        {"Files..., a pick", false, modernAction(Modern::TopBar::files), 1},
        {"Files..., Escape", false, modernAction(Modern::TopBar::files), 0},
        {"Random..., a pick", false, modernAction(Modern::TopBar::random), 5},
        {"Random..., Escape", false, modernAction(Modern::TopBar::random), 0},
        {"Files..., a click elsewhere", false, modernAction(Modern::TopBar::files), -1},
        {"Random..., a click elsewhere", false, modernAction(Modern::TopBar::random), -1},
        {"the bank's name, Escape", false, modernAction(Modern::TopBar::bank), 0},
        {"the program, Escape", false, modernAction(Modern::TopBar::program), 0},
        {"Load Bank, a pick", true, classicButton(&VelkPanel::loadBankButton), 1},
        {"Load Bank, Escape", true, classicButton(&VelkPanel::loadBankButton), 0},
        {"the program label, Escape", true, classicButton(&VelkPanel::patchButton), 0},
        {"Load Bank, a click elsewhere", true, classicButton(&VelkPanel::loadBankButton), -1},
    };
    auto* modal = juce::ModalComponentManager::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelkProcessor processor;
        std::unique_ptr<juce::Component> view;
        if (c.classic)
            view = std::make_unique<VelkPanel>(processor, [] {});
        else
            view = std::make_unique<Modern::Panel>(processor, [] {});
        view->setTopLeftPosition(20, 20);
        // Away from the view's controls, over its own window.
        const auto elsewhere =
            onScreen(*view, c.classic ? juce::Point<int>(760, 200) : juce::Point<int>(640, 394));
        pointTo(elsewhere);
        showFocused(*view);
        auto* button = c.button(*view);
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->isMouseOver());
        const auto unlit = GuiHarness::paint(*view);
        ASSERT_TRUE(pumpUntil([&] { return screenShows(*view, *button, unlit); }, 5000ms)) << "never shown";

        pointTo(onScreen(*button, button->getLocalBounds().getCentre()));
        ASSERT_TRUE(pumpUntil([&] { return !screenShows(*view, *button, unlit); }, 5000ms))
            << "the pointer over the button did not light it";
        RealWm::click();
        ASSERT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() > 0; }, 5000ms)) << "no menu";
        auto* menu = modal->getModalComponent(0);

        if (c.pick > 0)
        {
            pointTo(menu->getScreenBounds().getCentre());
            pumpUntil([&] { return menu->isMouseOver(true); }, 2000ms);
            menu->exitModalState(c.pick);
        }
        else
        {
            pointTo(elsewhere);
            pumpUntil([&] { return !button->isMouseOver(); }, 2000ms);
            if (c.pick == 0)
                menu->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            else
                RealWm::click();
        }
        ASSERT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() == 0; }, 5000ms)) << "not closed";
        EXPECT_TRUE(pumpUntil([&] { return screenShows(*view, *button, unlit); }, 3000ms))
            << "the button still looks as if the pointer were over it";
        if (auto* b = dynamic_cast<juce::Button*>(button))
        {
            EXPECT_EQ(b->getState(), juce::Button::buttonNormal);
        }
        view.reset();
        GuiHarness::pump();
    }
}

TEST(PointerLooks, AClickOnTheEndOfModernPanelAtTheSmallestSizeSwitches)
{
    VelkProcessor processor;
    processor.classicView.store(true);
    auto editor = std::make_unique<VelkEditor>(processor);
    editor->setTopLeftPosition(30, 30);
    editor->setSize(VelkEditor::classicWidth / 2, 375 / 2);
    showFocused(*editor);
    ASSERT_NE(dynamic_cast<VelkPanel*>(editor->view.get()), nullptr);
    auto& button = dynamic_cast<VelkPanel&>(*editor->view).modernButton;
    // Where the window manager has put the window by now.
    const auto look = GuiHarness::paint(*editor);
    ASSERT_TRUE(pumpUntil([&] { return screenShows(*editor, button, look); }, 5000ms)) << "never shown";
    // The last letters of its text, four pixels of the view in from its end.
    const auto end = button.getLocalBounds().getRight() - 4;
    const juce::Point<int> at(end, button.getHeight() / 2);
    pointTo(onScreen(button, at));
    RealWm::click();
    EXPECT_TRUE(
        pumpUntil([&] { return dynamic_cast<Modern::Panel*>(editor->view.get()) != nullptr; }, 3000ms))
        << "the click did not reach the button";
    editor.reset();
    GuiHarness::pump();
}
