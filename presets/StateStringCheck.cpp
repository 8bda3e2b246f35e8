#include "presets/StateStringCheck.h"

#include <climits>

namespace Velk
{
namespace
{
// The characters MemoryBlock::toBase64Encoding writes: '.', letters, digits
// and '+'.
bool isStateCharacter(char c)
{
    return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Six bits a character, the last one partly used, as the encoder counts.
constexpr uint64_t encodedLength(uint64_t bytes)
{
    return (bytes * 8 + 5) / 6;
}

// The decoder adds 6 to its int after each character.
static_assert(encodedLength(maxStateStringBytes) * 6 <= (uint64_t)INT_MAX &&
                  encodedLength(maxStateStringBytes + 1) * 6 > (uint64_t)INT_MAX,
              "the largest count whose text the framework's decoder counts in an int");

// The string's length: up to its first zero byte, if any. A host may report
// more bytes than it handed over, so nothing after that zero is read.
size_t stateStringLength(const char* data, size_t size)
{
    size_t length = 0;
    while (length < size && data[length] != 0)
        ++length;
    return length;
}
} // namespace

bool isIntactStateString(const char* data, size_t size)
{
    if (data == nullptr)
        return false;
    const size_t length = stateStringLength(data, size);

    size_t p = 0;
    uint64_t bytes = 0;
    for (; p < length && data[p] >= '0' && data[p] <= '9'; ++p)
    {
        bytes = bytes * 10 + (uint64_t)(data[p] - '0');
        if (bytes > maxStateStringBytes)
            return false;
    }
    if (p == 0 || p == length || data[p] != '.')
        return false;

    const uint64_t characters = length - p - 1;
    if (characters != encodedLength(bytes))
        return false;
    for (size_t i = p + 1; i < length; ++i)
        if (!isStateCharacter(data[i]))
            return false;
    return true;
}

bool isIntactStateString(const juce::String& text)
{
    return isIntactStateString(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool decodeStateString(const char* data, size_t size, juce::MemoryBlock& bytes)
{
    if (!isIntactStateString(data, size))
        return false;
    // A string that ends at its zero is decoded where it lies; only one
    // handed over without a zero is copied to give it one.
    const size_t length = stateStringLength(data, size);
    const bool ended = length < size;
    const juce::String copy = ended ? juce::String() : juce::String(data, length);
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding(ended ? juce::StringRef(data) : juce::StringRef(copy)))
        return false;
    bytes.swapWith(decoded);
    return true;
}
} // namespace Velk
