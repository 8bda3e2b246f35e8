#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

// Reading numbers and XML that came from outside: bank files, patch files and
// host state. Everything here is safe on any input.
namespace Velk
{
// Reads a number as juce::CharacterFunctions::readDoubleValue does (leading
// blanks, sign, digits, point, exponent, "nan", "inf"; no number gives 0), but
// bounded by the range and without integer overflow on long exponents.
double readNumber(const char* begin, const char* end);
double readNumber(const juce::String& text);

// Reads a whole number as juce::String::getIntValue does, saturating at the
// int range instead of wrapping.
int readInteger(const juce::String& text);

// Text from outside as a string: valid UTF-8 is kept, every byte of an invalid
// sequence becomes U+FFFD, and a zero byte ends the text. The framework's
// strings must never hold invalid UTF-8: their size and copy steps would
// disagree.
juce::String stringFromUtf8(const char* data, size_t size);

// True for a code point that UTF-8 and UTF-16 can carry: U+0001 to U+10FFFF
// but the surrogates. (0 ends the framework's strings; one decoded from
// damaged bytes is not a character either.)
inline bool isUnicodeCharacter(juce::uint32 c)
{
    return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
}

// The largest host state or XML text that is read: the framework passes a
// state's size as an int.
constexpr size_t maxStateBytes = (size_t)std::numeric_limits<int>::max();

// Limits of the XML documents that are accepted from outside.
constexpr int maxXmlDepth = 64;
constexpr int maxXmlElements = 4096;
constexpr int maxXmlAttributes = 4096;

// The document element of a well-formed XML text, read by expat in one pass,
// or null. Refused: a document type declaration (and with it every entity but
// the predefined ones), a processing instruction inside the root, a "base64:"
// attribute and anything beyond the limits above. Text after the root is not
// read. A numeric reference to a character that XML cannot carry (the
// framework writes one for such a character in a name) reads as U+FFFD.
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const char* text, size_t size);
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text);

// The text of a file as XmlDocument would read it (UTF-16 with a byte order
// mark, else UTF-8 with an optional mark); what cannot be decoded (a lone
// surrogate, damaged UTF-8) becomes U+FFFD. False when the file cannot be read
// or is larger than maxBytes.
bool readTextFile(const juce::File& file, juce::int64 maxBytes, juce::String& text);

// The whole of a file of at most maxBytes, exactly its length, or false.
bool readWholeFile(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

// A float from outside that must reach the sound: non-finite values become the
// fallback.
inline float finiteOr(double value, float fallback)
{
    if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        return fallback;
    return static_cast<float>(value);
}
} // namespace Velk
