// Picks an item of a view's menu on a real display: the view goes into a
// desktop window, `open` shows the menu, the item is chosen, and the view is
// deleted before the result arrives when `deleteFirst`.
#pragma once

#include "GuiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace MenuPick
{
// True once the server has given `view`'s window the focus and the program
// has seen that.
inline bool hasFocus(juce::Component& view)
{
    return view.getPeer() != nullptr && view.getPeer()->isFocused() && juce::Process::isForegroundProcess();
}

// Shows `view` in a desktop window and runs the message loop until the server
// gives its window the focus and the program has seen that (a menu opened
// before closes itself at once), within a bound generous for a busy machine.
inline void showFocused(juce::Component& view)
{
    if (!view.isOnDesktop())
        view.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    view.setVisible(true);
    view.toFront(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hasFocus(view) && std::chrono::steady_clock::now() < end)
    {
        GuiHarness::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    GuiHarness::pump();
}

template <typename View> void pick(std::unique_ptr<View> view, void (View::*open)(), int id, bool deleteFirst)
{
    auto* modal = juce::ModalComponentManager::getInstance();
    // A focus change that the server reports late still closes the menu at
    // once: then the window takes the focus again and the menu opens again.
    for (int attempt = 0; attempt < 10 && modal->getNumModalComponents() == 0; ++attempt)
    {
        showFocused(*view);
        ((*view).*open)();
        GuiHarness::pump();
    }
    ASSERT_GT(modal->getNumModalComponents(), 0);
    modal->getModalComponent(0)->exitModalState(id);
    if (deleteFirst)
        view.reset();
    GuiHarness::pump();
    view.reset();
    GuiHarness::pump();
}
} // namespace MenuPick
