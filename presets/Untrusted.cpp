#include "presets/Untrusted.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Velk
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

void writeExponent(int exponent, char*& w)
{
    *w++ = (char)('0' + exponent / 100);
    *w++ = (char)('0' + (exponent / 10) % 10);
    *w++ = (char)('0' + exponent % 10);
}
} // namespace

double readNumber(const char* p, const char* end)
{
    // The same digits that readDoubleValue keeps, gathered into a short buffer
    // whose exponent always fits, then converted by the framework itself.
    constexpr int maxSignificantDigits = 17 + 1;
    constexpr int exponentCap = 1000000;
    constexpr double inf = std::numeric_limits<double>::infinity();

    char buffer[40] = {};
    char* w = buffer;

    while (p < end && isBlank(*p))
        ++p;

    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
    {
        negative = *p == '-';
        if (negative)
            *w++ = '-';
        ++p;
    }

    auto at = [&](int i) { return p + i < end ? p[i] : '\0'; };
    if (lower(at(0)) == 'n')
        return (lower(at(1)) == 'a' && lower(at(2)) == 'n') ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    if (lower(at(0)) == 'i')
        return (lower(at(1)) == 'n' && lower(at(2)) == 'f') ? (negative ? -inf : inf) : 0.0;

    int numSigFigs = 0, extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;
    for (; p < end; ++p)
    {
        if (isDigit(*p))
        {
            const int digit = *p - '0';
            if (decimalPointFound)
            {
                if (numSigFigs >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (numSigFigs >= maxSignificantDigits)
                {
                    if (extraExponent < exponentCap)
                        ++extraExponent;
                    continue;
                }
                if (numSigFigs == 0 && digit == 0)
                {
                    leadingZeros = true;
                    continue;
                }
            }
            *w++ = (char)('0' + digit);
            ++numSigFigs;
        }
        else if (!decimalPointFound && *p == '.')
        {
            *w++ = '.';
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    if (!leadingZeros && numSigFigs == 0)
        return 0.0;

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        bool positive = true;
        if (p < end && (*p == '-' || *p == '+'))
        {
            positive = *p == '+';
            ++p;
        }
        int exponent = 0;
        for (; p < end && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), exponentCap);

        exponent = extraExponent + (positive ? exponent : -exponent);
        *w++ = 'e';
        if (exponent < 0)
        {
            if (exponent < DBL_MIN_10_EXP - 1)
                return negative ? -0.0 : 0.0;
            *w++ = '-';
            exponent = -exponent;
        }
        else if (exponent > DBL_MAX_10_EXP + 1)
        {
            return negative ? -inf : inf;
        }
        writeExponent(exponent, w);
    }
    else if (extraExponent > 0)
    {
        if (extraExponent > DBL_MAX_10_EXP + 1)
            return negative ? -inf : inf;
        *w++ = 'e';
        writeExponent(extraExponent, w);
    }

    auto text = juce::CharPointer_UTF8(buffer);
    return juce::CharacterFunctions::readDoubleValue(text);
}

double readNumber(const juce::String& text)
{
    const char* begin = text.toRawUTF8();
    return readNumber(begin, begin + text.getNumBytesAsUTF8());
}

int readInteger(const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* end = p + text.getNumBytesAsUTF8();
    while (p < end && isBlank(*p))
        ++p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;

    constexpr juce::int64 cap = juce::int64(1) << 32;
    juce::int64 v = 0;
    for (; p < end && isDigit(*p); ++p)
        v = std::min(v * 10 + (*p - '0'), cap);
    if (negative)
        v = -v;
    return (int)juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                          v);
}

juce::String stringFromUtf8(const char* data, size_t size)
{
    std::string valid;
    valid.reserve(size);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size && b[i] != 0;)
    {
        const unsigned c = b[i];
        size_t length = 0;
        unsigned low = 0x80, high = 0xBF; // range of the second byte
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = c == 0xED ? 0x9F : 0xBF; // no surrogates
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }

        bool ok = length > 0 && size - i >= length;
        for (size_t k = 1; ok && k < length; ++k)
        {
            const unsigned next = b[i + k];
            ok = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (ok)
        {
            valid.append(data + i, length);
            i += length;
        }
        else
        {
            valid.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return juce::String::fromUTF8(valid.data(), (int)valid.size());
}

namespace
{
// A strict, non-recursive walk over the document's structure.
class PlainXmlCheck
{
public:
    PlainXmlCheck(const char* text, size_t size) : s(text), n(size) {}

    bool run()
    {
        if (!skipProlog())
            return false;
        for (;;)
        {
            bool closed = false;
            if (!openElement(closed))
                return false;
            if (closed && open.empty())
                return true;
            bool rootDone = false;
            if (!content(rootDone))
                return false;
            if (rootDone)
                return true;
        }
    }

private:
    const char* s;
    size_t n;
    size_t i = 0;
    int elements = 0, attributes = 0;
    std::vector<std::pair<size_t, size_t>> open; // name start and length

    bool startsWith(const char* t) const
    {
        const size_t len = std::strlen(t);
        return n - i >= len && std::memcmp(s + i, t, len) == 0;
    }

    // Moves past the next occurrence of t; false when there is none.
    bool skipPast(const char* t)
    {
        const size_t len = std::strlen(t);
        for (; n - i >= len; ++i)
            if (std::memcmp(s + i, t, len) == 0)
            {
                i += len;
                return true;
            }
        return false;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar(char c)
    {
        const auto u = (unsigned char)c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '-' || u == ':' || u == '.' || u >= 0x80;
    }

    void skipSpaces()
    {
        while (i < n && isSpace(s[i]))
            ++i;
    }

    size_t nameLength() const
    {
        size_t k = i;
        while (k < n && isNameChar(s[k]))
            ++k;
        return k - i;
    }

    // A comment or processing instruction at i: skipped. Returns false on an
    // unterminated one; `skipped` tells whether there was one.
    bool skipMisc(bool& skipped)
    {
        skipped = false;
        if (startsWith("<!--"))
        {
            i += 4;
            skipped = true;
            return skipPast("-->");
        }
        if (startsWith("<?"))
        {
            i += 2;
            skipped = true;
            return skipPast("?>");
        }
        return true;
    }

    bool skipProlog()
    {
        for (;;)
        {
            skipSpaces();
            if (i >= n || s[i] != '<')
                return false;
            bool skipped = false;
            if (!skipMisc(skipped))
                return false;
            if (!skipped)
                return true;
        }
    }

    // At '&': only the predefined references (in any letter case, as the
    // framework reads them) and numeric ones of a valid code point.
    bool reference()
    {
        ++i;
        static const char* const named[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
        for (const char* name : named)
        {
            const size_t len = std::strlen(name);
            if (n - i >= len)
            {
                bool same = true;
                for (size_t k = 0; k < len && same; ++k)
                    same = lower(s[i + k]) == name[k];
                if (same)
                {
                    i += len;
                    return true;
                }
            }
        }
        if (i >= n || s[i] != '#')
            return false;
        ++i;
        const bool hex = i < n && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            ++i;
        juce::int64 code = 0;
        int digits = 0;
        for (; i < n && s[i] != ';'; ++i)
        {
            const int d =
                hex ? juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(unsigned char)s[i])
                    : (isDigit(s[i]) ? s[i] - '0' : -1);
            if (d < 0 || ++digits > (hex ? 8 : 12))
                return false;
            code = code * (hex ? 16 : 10) + d;
        }
        if (i >= n || digits == 0 || code < 1 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        ++i;
        return true;
    }

    bool quoted()
    {
        const char quote = s[i++];
        while (i < n && s[i] != quote)
        {
            if (s[i] == '&')
            {
                if (!reference())
                    return false;
            }
            else
            {
                ++i;
            }
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    }

    // At '<' of a start tag.
    bool openElement(bool& closed)
    {
        ++i;
        const size_t nameStart = i, nameLen = nameLength();
        if (nameLen == 0 || ++elements > maxXmlElements)
            return false;
        i += nameLen;
        for (;;)
        {
            skipSpaces();
            if (i >= n)
                return false;
            if (startsWith("/>"))
            {
                i += 2;
                closed = true;
                return true;
            }
            if (s[i] == '>')
            {
                ++i;
                if ((int)open.size() >= maxXmlDepth)
                    return false;
                open.emplace_back(nameStart, nameLen);
                return true;
            }
            // A value tree reads "base64:" attributes as binary data sized by
            // a count in the text itself; none of our documents has them.
            const size_t attLen = nameLength();
            if (attLen == 0 || ++attributes > maxXmlAttributes || startsWith("base64:"))
                return false;
            i += attLen;
            skipSpaces();
            if (i >= n || s[i] != '=')
                return false;
            ++i;
            skipSpaces();
            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return false;
            if (!quoted())
                return false;
        }
    }

    // Inside an element, up to the next start tag (false result = damaged);
    // sets rootDone when the root's end tag was read.
    bool content(bool& rootDone)
    {
        for (;;)
        {
            if (i >= n)
                return false;
            if (s[i] == '&')
            {
                if (!reference())
                    return false;
                continue;
            }
            if (s[i] != '<')
            {
                ++i;
                continue;
            }
            // The framework's reader loops for ever on a processing
            // instruction that text follows inside an element.
            if (startsWith("<?"))
                return false;
            if (startsWith("<!--"))
            {
                i += 4;
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            if (startsWith("<![CDATA["))
            {
                i += 9;
                if (++elements > maxXmlElements || !skipPast("]]>"))
                    return false;
                continue;
            }
            if (startsWith("</"))
            {
                i += 2;
                const size_t len = nameLength();
                const auto [start, expected] = open.back();
                if (len != expected || std::memcmp(s + i, s + start, len) != 0)
                    return false;
                i += len;
                skipSpaces();
                if (i >= n || s[i] != '>')
                    return false;
                ++i;
                open.pop_back();
                if (open.empty())
                {
                    rootDone = true;
                    return true;
                }
                continue;
            }
            if (startsWith("<!"))
                return false;
            return true; // a start tag
        }
    }
};
} // namespace

bool isPlainXml(const char* text, size_t size)
{
    if (text == nullptr)
        return false;
    return PlainXmlCheck(text, size).run();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text)
{
    if (!isPlainXml(text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};
    return juce::parseXML(text);
}

bool readTextFile(const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    if (!file.existsAsFile())
        return false;
    const auto size = file.getSize();
    if (size < 0 || size > maxBytes)
        return false;

    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    // One spare zero byte ends the UTF-8 text for the decoder.
    juce::MemoryBlock data((size_t)size + 1, true);
    if (size > 0 && in.read(data.getData(), (int)size) != (int)size)
        return false;

    const auto* bytes = static_cast<const char*>(data.getData());
    if (size <= 2)
    {
        text = {};
        return true;
    }
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes))
    {
        text = juce::String::createStringFromData(bytes, (int)size);
        return true;
    }
    size_t length = (size_t)size;
    if (juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        length -= 3;
    }
    text = stringFromUtf8(bytes, length);
    return true;
}
} // namespace Velk
