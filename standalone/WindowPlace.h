// The window position the framework's standalone window reads from its
// settings, brought onto the screens first: the window adds its size to it
// in int arithmetic, which a position near the int range overflows.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace Velk::Standalone
{
// Where the framework's window keeps its position in its settings.
constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";

// Rewrites a saved windowX or windowY that lies outside `screens` (all the
// screens' areas together) as the nearest edge, read without overflow; a
// position on the screens, or none, is left as it is.
void keepWindowOnScreens(juce::PropertySet& settings, juce::Rectangle<int> screens);
} // namespace Velk::Standalone
