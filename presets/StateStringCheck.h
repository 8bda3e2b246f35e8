// The check of a saved state in the framework's text form before the
// framework decodes it. MemoryBlock::fromBase64Encoding allocates whatever its
// leading number says (a negative one throws), so only a string that is
// exactly what MemoryBlock::toBase64Encoding writes may reach it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace Velk
{
// The largest count the framework's decoder takes: it counts the bits it has
// written in an int, six a character, and the text of one more byte takes
// that past INT_MAX. (256 MiB less one byte.)
constexpr uint64_t maxStateStringBytes = 268435455;

// True for "<bytes>.<text>" where <bytes> is a plain decimal count of at most
// maxStateStringBytes and <text> is exactly as many characters of the
// framework's alphabet as it writes for that count. The string ends at its
// first zero byte, or after `size` bytes: nothing past a zero byte is read,
// whatever `size` says.
bool isIntactStateString(const char* data, size_t size);
bool isIntactStateString(const juce::String& text);

// The bytes of an intact state string, decoded by the framework; false, with
// `bytes` untouched, for any other.
bool decodeStateString(const char* data, size_t size, juce::MemoryBlock& bytes);
} // namespace Velk
