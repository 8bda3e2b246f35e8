// The modern panel's top bar: where its eight actions sit and what the
// program and bank actions read.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelkProcessor;

namespace Modern::TopBar
{
// The actions' places, left to right; the menus open at them.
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

// The program action's text: the current program's number, four blanks and its name.
juce::String programLabel(VelkProcessor& processor);

// The program menu's item for program i: its number, two blanks and its name.
juce::String programItem(VelkProcessor& processor, int index);
} // namespace Modern::TopBar
