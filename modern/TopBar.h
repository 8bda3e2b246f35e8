// Where the modern panel's top-bar actions sit; the menus open at them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Modern::TopBar
{
// The eight actions, left to right, in the panel's pixels.
inline const juce::Rectangle<int> bank{196, 16, 168, 28};
inline const juce::Rectangle<int> previous{376, 16, 32, 28};
inline const juce::Rectangle<int> program{414, 16, 340, 28};
inline const juce::Rectangle<int> next{760, 16, 32, 28};
inline const juce::Rectangle<int> files{804, 16, 96, 28};
inline const juce::Rectangle<int> random{932, 16, 104, 28};
inline const juce::Rectangle<int> vary{1042, 16, 70, 28};
inline const juce::Rectangle<int> classic{1124, 16, 140, 28};

// Program index i as shown: i + 1 with at least three digits (001, 010, 1000).
juce::String programNumber(int index);
} // namespace Modern::TopBar
