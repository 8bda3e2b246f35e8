#include "presets/StateStringCheck.h"

#include "presets/Untrusted.h"

#include <cstdint>
#include <cstring>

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

// The string's length: up to its first zero byte, if any.
size_t stateStringLength(const char* data, size_t size)
{
    const auto* zero = static_cast<const char*>(std::memchr(data, 0, size));
    return zero != nullptr ? (size_t)(zero - data) : size;
}
} // namespace

bool isIntactStateString(const char* data, size_t size)
{
    if (data == nullptr)
        return false;
    const size_t length = stateStringLength(data, size);
    for (size_t i = length; i < size; ++i)
        if (data[i] != 0)
            return false;

    size_t p = 0;
    uint64_t bytes = 0;
    for (; p < length && data[p] >= '0' && data[p] <= '9'; ++p)
    {
        bytes = bytes * 10 + (uint64_t)(data[p] - '0');
        if (bytes > (uint64_t)maxStateBytes)
            return false;
    }
    if (p == 0 || p == length || data[p] != '.')
        return false;

    const uint64_t characters = length - p - 1;
    for (size_t i = p + 1; i < length; ++i)
        if (!isStateCharacter(data[i]))
            return false;
    // Six bits a character, the last one partly used, as the encoder counts.
    return characters == (bytes * 8 + 5) / 6;
}

bool isIntactStateString(const juce::String& text)
{
    return isIntactStateString(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool decodeStateString(const char* data, size_t size, juce::MemoryBlock& bytes)
{
    if (!isIntactStateString(data, size))
        return false;
    juce::MemoryBlock decoded;
    if (!decoded.fromBase64Encoding(juce::String(data, stateStringLength(data, size))))
        return false;
    bytes.swapWith(decoded);
    return true;
}
} // namespace Velk
