#pragma once

#include "presets/Banks.h"

#include <juce_core/juce_core.h>

// The bank as it travels in the host state: one line per program (name, then
// the 82 values with five decimals), and the trims with four decimals.
namespace Velk
{
// The table row whose id this is, or -1.
int rowOfId(const juce::String& id);

juce::String bankToText(const Bank& bank);
juce::String trimsToText(const Bank& bank);

// The programs of a bank text, each with the trim 1.0. Lines past
// maxBankPrograms are ignored; non-finite values take the row's default.
std::vector<Patch> programsFromText(const juce::String& text);

// Applies a trims text to programs read from a bank text: each field limited to
// 0.01..100, an empty or non-finite field leaves the trim 1.0.
void applyTrimsText(const juce::String& text, std::vector<Patch>& programs);
} // namespace Velk
