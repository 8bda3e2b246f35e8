// What the tools' command lines share beyond numbers: the arguments as text,
// the message for an option without its value, and the refusal a user sees.
#pragma once

#include <juce_core/juce_core.h>

namespace VelkTools
{
juce::StringArray argumentsOf(int argc, char** argv);

// For an argument that needs a value and is the last one.
juce::String noValueFor(const juce::String& arg);

// Prints "tool: error (--help lists the options)" and gives the exit code 2.
int refuse(const char* tool, const juce::String& error);
} // namespace VelkTools
