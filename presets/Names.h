#pragma once

#include "presets/Banks.h"

#include <juce_core/juce_core.h>

namespace Velk
{
// Most characters a program or bank name holds.
constexpr int maxNameLength = 32;

// The name as it is stored, wherever a program or bank name is set (renaming,
// storing, a bank file and its file name, a patch file, a host state): its
// first 32 characters, a lone surrogate or a code point past U+10FFFF (which
// no UTF-8 or UTF-16 writer can write) as U+FFFD. What XML cannot carry
// otherwise (control characters, U+FFFE, U+FFFF) stays; the framework writes
// it as a reference that the XML readers here take as U+FFFD.
juce::String heldName(const juce::String& name);

// The bank's name and every program's name, each as heldName makes it.
void holdNames(Bank& bank);
} // namespace Velk
