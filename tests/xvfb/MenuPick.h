// Picks an item of a view's menu on a real display: the view goes into a
// desktop window, `open` shows the menu, the item is chosen, and the view is
// deleted before the result arrives when `deleteFirst`.
#pragma once

#include "GuiHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace MenuPick
{
template <typename View> void pick(std::unique_ptr<View> view, void (View::*open)(), int id, bool deleteFirst)
{
    view->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    view->setVisible(true);
    view->toFront(true);
    GuiHarness::pump();

    ((*view).*open)();
    GuiHarness::pump();
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_GT(modal->getNumModalComponents(), 0);
    modal->getModalComponent(0)->exitModalState(id);
    if (deleteFirst)
        view.reset();
    GuiHarness::pump();
    view.reset();
    GuiHarness::pump();
}
} // namespace MenuPick
