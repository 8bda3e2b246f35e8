// The random menu's table of the parts a new part may replace.
#pragma once

#include <juce_core/juce_core.h>

namespace Modern::RandomMenu
{
struct PartItem
{
    int id;
    const char* text;
    int mask; // the parts handed to the generator
};

// Items 30 to 38 of the "New part only" submenu, in id order.
extern const PartItem parts[9];

// The ids of the items that do not make a patch.
constexpr int originalOnlyItem = 50, undoItem = 51;
} // namespace Modern::RandomMenu
