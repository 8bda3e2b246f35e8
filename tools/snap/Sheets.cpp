/*
 * Keeps the sheet list that Register fills, and drains queued messages before a paint.
 */
#include "Sheets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

std::vector<Snap::Sheet>& Snap::sheets()
{
    // Built on first call, so Register objects in other files' static initialisers can use it
    // safely.
    static std::vector<Sheet> all;
    return all;
}

void Snap::pump()
{
    // Capped at 1000 dispatches, so a queue that keeps refilling cannot hang.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}
