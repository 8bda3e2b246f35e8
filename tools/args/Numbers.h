// Numbers from the command line, read whole: no blanks, no trailing text,
// inside their range and finite.
#pragma once

#include <juce_core/juce_core.h>

namespace VelkTools
{
// A whole number written in decimal digits with an optional sign, from lo to hi.
bool wholeNumber(const juce::String& text, juce::int64 lo, juce::int64 hi, juce::int64& value);

// A decimal number (digits, point, exponent), finite, from lo to hi.
bool realNumber(const juce::String& text, double lo, double hi, double& value);

// Why an option's value is refused, naming the option: --parts: "3.9" is not a
// whole number from 1 to 255.
juce::String notWhole(const juce::String& option, const juce::String& text, juce::int64 lo, juce::int64 hi);
juce::String notReal(const juce::String& option, const juce::String& text, double lo, double hi);

// An option's value read into `to`, which is left alone when refused: empty,
// or why it is refused.
juce::String readWhole(const juce::String& option, const juce::String& text, juce::int64 lo, juce::int64 hi,
                       int& to);
juce::String readReal(const juce::String& option, const juce::String& text, double lo, double hi, double& to);
} // namespace VelkTools
