#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Velk
{
// Writes a file through a temporary file in the target's folder that replaces
// the target only when everything was written, so a failed write leaves the old
// file whole and no temporary file behind. Returns whether the target was
// replaced.
bool writeThroughTemporary(const juce::File& target, int temporaryFlags, size_t bufferSize,
                           const std::function<void(juce::OutputStream&)>& write);
} // namespace Velk
