// Program stepping and the program menu, as both views offer them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelkProcessor;

namespace Velk
{
// Programs per column of a program menu.
constexpr int programMenuColumn = 32;

// The program `step` places away from `current` among `count` programs,
// wrapping at either end; -1 when there are none.
int steppedProgram(int count, int current, int step);

// Selects the program `step` places away from the current one; nothing in a
// bank without programs.
void stepProgram(VelkProcessor& processor, int step);

// One item per program, id index + 1 with the text `itemText(index)`, the
// current program ticked and a column break before every 32nd.
juce::PopupMenu programMenu(VelkProcessor& processor, const std::function<juce::String(int)>& itemText);

// A program menu's result: selects program result - 1; 0 (dismissed) does nothing.
void programPicked(VelkProcessor& processor, int result);

// Shows `menu` asynchronously; `picked` gets the result only while `owner`
// still exists, since the result can arrive after the view has closed. The
// control of `owner` at the menu's target area looks as the pointer then is.
void showMenuFor(juce::Component& owner, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                 std::function<void(int)> picked);
} // namespace Velk
