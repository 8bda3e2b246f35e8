#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Velk
{
// Writes `bytes` to `target` through a temporary file in the target's folder
// that replaces the target only once every byte is on the disk, so a failed
// write leaves the old file whole and no temporary file behind. The result's
// message names the file, its folder and the reason, ready to show.
juce::Result writeThroughTemporary(const juce::File& target, int temporaryFlags,
                                   const juce::MemoryBlock& bytes);

// The same for a file made piece by piece: `write` writes it to the stream it
// is given, which can seek (a header may be finished last), and returns false
// if it could not make all of it.
juce::Result writeThroughTemporary(const juce::File& target, int temporaryFlags,
                                   const std::function<bool(juce::OutputStream&)>& write);
} // namespace Velk
