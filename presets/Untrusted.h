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

// Limits of the XML documents that are accepted from outside.
constexpr int maxXmlDepth = 64;
constexpr int maxXmlElements = 4096;
constexpr int maxXmlAttributes = 4096;

// The document element of a well-formed XML text, read by expat in one pass,
// or null. Refused: a document type declaration (and with it every entity but
// the predefined ones), a processing instruction inside the root, a "base64:"
// attribute and anything beyond the limits above. Text after the root is not
// read.
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const char* text, size_t size);
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text);

// The text of a file as XmlDocument would read it (UTF-16 with a byte order
// mark, else UTF-8 with an optional mark). False when the file cannot be read
// or is larger than maxBytes.
bool readTextFile(const juce::File& file, juce::int64 maxBytes, juce::String& text);

// A float from outside that must reach the sound: non-finite values become the
// fallback.
inline float finiteOr(double value, float fallback)
{
    if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        return fallback;
    return static_cast<float>(value);
}
} // namespace Velk
