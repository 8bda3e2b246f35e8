/*
 * Turns bytes from files and host state into numbers, strings and XML trees without relying on
 * their form. A number's digits are gathered into a short buffer with a bounded exponent before
 * the framework converts them. Text is checked byte by byte as UTF-8, with bad bytes replaced. XML
 * is first scanned for numeric references to characters XML forbids, then fed once through expat,
 * whose callbacks build the element tree under fixed limits. The file readers check the size
 * before reading and pass UTF-8 text through the same check.
 */
#include "presets/Untrusted.h"

#include <cfloat>
#include <cstring>
#include <expat.h>
#include <string>
#include <utility>
#include <vector>

namespace Velk
{
namespace
{
// Space and the controls from tab to carriage return; readNumber and readInteger skip these before
// a number.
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

// Writes exactly three digits, so the exponent must be 0 to 999; readNumber only calls it with at
// most 309.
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
    // Exponent digits and dropped integer digits saturate here, so the int arithmetic cannot
    // overflow on a long run of digits.
    constexpr int exponentCap = 1000000;
    constexpr double inf = std::numeric_limits<double>::infinity();

    // At most a sign, 18 digits, a point, 'e', a sign and three exponent digits (25 bytes) are
    // written; the zeroed rest ends the text.
    char buffer[40] = {};
    char* w = buffer;

    while (p < end && isBlank(*p))
        ++p;

    bool negative = false;
    // A '+' is consumed but not written; only '-' reaches the buffer.
    if (p < end && (*p == '-' || *p == '+'))
    {
        negative = *p == '-';
        if (negative)
            *w++ = '-';
        ++p;
    }

    auto at = [&](int i) { return p + i < end ? p[i] : '\0'; };
    // Checked after the sign: "nan" gives NaN whatever the sign, "inf" gives a signed infinity,
    // and any other word starting with n or i gives 0.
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
                // Fraction digits past the 18th significant one change nothing and are dropped.
                if (numSigFigs >= maxSignificantDigits)
                    continue;
            }
            else
            {
                // Integer digits past the 18th are dropped, but each one raises the exponent: 22
                // integer digits keep the first 18 and write e004.
                if (numSigFigs >= maxSignificantDigits)
                {
                    if (extraExponent < exponentCap)
                        ++extraExponent;
                    continue;
                }
                // Zeros before the first significant integer digit are skipped but remembered, so
                // "00.5" writes ".5" and a text of zeros still passes the test below.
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

    // Nothing numeric, such as "", "-" or ".", reads as 0.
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
        // Each step is capped at exponentCap, so even thousands of exponent digits stay within
        // int.
        for (; p < end && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), exponentCap);

        // Dropped integer digits add to the written exponent: "1234567890123456789e2" becomes
        // 123456789012345678e003.
        exponent = extraExponent + (positive ? exponent : -exponent);
        *w++ = 'e';
        // Below -308 the result is a zero with the number's sign, and above 309 an infinity, so at
        // most three exponent digits are ever written.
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
        // Without an 'e', the dropped digits alone set the exponent, under the same upper bound.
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

// Blanks, then an optional '-', then digits; anything else ends the number, so a leading '+' gives
// 0.
int readInteger(const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const char* end = p + text.getNumBytesAsUTF8();
    while (p < end && isBlank(*p))
        ++p;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;

    // 2^32 lies outside int in both directions, so capping there before the sign keeps the clamp
    // exact: "99999999999" gives INT_MAX and "-3000000000" gives INT_MIN.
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
    // Valid bytes are appended a run at a time; only a bad byte breaks the run.
    std::string valid;
    valid.reserve(size);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    size_t runStart = 0; // valid bytes not yet appended start here
    size_t i = 0;
    // Stops at the first zero byte even when size goes further.
    for (; i < size && b[i] != 0;)
    {
        const unsigned c = b[i];
        size_t length = 0;
        // The range of the second byte narrows for the lead bytes E0, ED, F0 and F4; every other
        // continuation byte must lie in 80 to BF.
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

        // A lead byte with no case above (C0, C1, F5 to FF, or a stray 80 to BF) leaves length 0
        // and fails, and so does a sequence cut off by the end of size.
        bool ok = length > 0 && size - i >= length;
        for (size_t k = 1; ok && k < length; ++k)
        {
            const unsigned next = b[i + k];
            ok = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (ok)
        {
            i += length;
        }
        else
        {
            // Only the first byte of a failed sequence is replaced, and scanning goes on from the
            // next byte, so "A", C3, "(" gives "A", U+FFFD, "(".
            valid.append(data + runStart, i - runStart);
            valid.append("\xEF\xBF\xBD");
            runStart = ++i;
        }
    }
    valid.append(data + runStart, i - runStart);
    return juce::String::fromUTF8(valid.data(), (int)valid.size());
}

namespace
{
// The characters XML allows: tab, LF, CR and the ranges that leave out the other controls, the
// surrogates, FFFE and FFFF.
bool isXmlCharacter(juce::uint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A numeric reference to a character that XML does not allow (the framework
// writes one for a control character, a lone surrogate or a code point past
// U+10FFFF in a name) becomes one to U+FFFD, so that a document with one still
// loads. Other text is left as it is.
std::string withAllowedReferences(const char* s, size_t n)
{
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i + 2 < n; ++i)
    {
        if (s[i] != '&' || s[i + 1] != '#')
            continue;
        size_t k = i + 2;
        // Only a lowercase x marks a hexadecimal reference here.
        const bool hex = s[k] == 'x';
        if (hex)
            ++k;
        constexpr juce::uint32 beyond = 0x110000; // any larger code point is as bad
        juce::uint32 code = 0;
        size_t digits = 0;
        for (; k < n; ++k, ++digits)
        {
            const int d =
                hex ? juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)(unsigned char)s[k])
                    : (isDigit(s[k]) ? s[k] - '0' : -1);
            if (d < 0)
                break;
            // Saturates at 0x110000 so that a long run of digits cannot wrap back into an allowed
            // code point.
            code = std::min(code * (hex ? 16u : 10u) + (juce::uint32)d, beyond);
        }
        // Left alone: no closing ';', no digits, or a character XML allows. "&#1;" and "&#xD800;"
        // are replaced, while "&#65;" stays.
        if (k >= n || s[k] != ';' || digits == 0 || isXmlCharacter(code))
            continue;
        out.append(s + copied, i - copied);
        out.append("&#65533;");
        copied = k + 1;
        // Scanning resumes after the ';' of the reference just replaced.
        i = k;
    }
    if (copied > 0)
        out.append(s + copied, n - copied);
    return out;
}

// Builds the framework's element tree from expat's events, within the limits;
// a document type, an entity declaration, a processing instruction inside the
// root or a "base64:" attribute stops it. What follows the root is not read.
class XmlBuilder
{
public:
    // Expat is told that the input is UTF-8; if no parser can be created, parse returns null.
    XmlBuilder() : parser(XML_ParserCreate("UTF-8"))
    {
        if (parser == nullptr)
            return;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlBuilder::start, &XmlBuilder::end);
        XML_SetCharacterDataHandler(parser, &XmlBuilder::characters);
        XML_SetStartDoctypeDeclHandler(parser, &XmlBuilder::doctype);
        XML_SetEntityDeclHandler(parser, &XmlBuilder::entity);
        XML_SetProcessingInstructionHandler(parser, &XmlBuilder::instruction);
    }
    ~XmlBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree(parser);
    }

    std::unique_ptr<juce::XmlElement> parse(const char* text, size_t size)
    {
        // XML_Parse takes the length as an int, hence the cap; the whole text goes in one final
        // call.
        if (parser == nullptr || size > maxStateBytes)
            return {};
        const auto status = XML_Parse(parser, text, (int)size, XML_TRUE);
        // end stops the parser once the root closes, which expat reports as an aborted error; fail
        // aborts the same way but also sets failed, which tells the two apart.
        const bool stoppedAfterRoot =
            status == XML_STATUS_ERROR && XML_GetErrorCode(parser) == XML_ERROR_ABORTED;
        // A document whose root never closes, or that expat rejects before it closes, gives null.
        if (failed || !rootDone || (status != XML_STATUS_OK && !stoppedAfterRoot))
            return {};
        return std::move(root);
    }

private:
    XML_Parser parser;
    std::unique_ptr<juce::XmlElement> root;
    // The chain of elements still open, root first; root's tree owns what these pointers point to.
    std::vector<juce::XmlElement*> open;
    // Expat may deliver one run of text over several callbacks, so the pieces are collected here
    // until the next tag.
    std::string pendingText;
    // Totals for the whole document; text elements count toward elements too.
    int elements = 0, attributes = 0;
    bool failed = false, rootDone = false;

    void fail()
    {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Text between tags becomes a text element unless it is all blanks, as the
    // framework's reader makes it.
    void flushText()
    {
        if (pendingText.empty())
            return;
        const auto text = juce::String::fromUTF8(pendingText.data(), (int)pendingText.size());
        pendingText.clear();
        if (text.containsNonWhitespaceChars())
        {
            if (++elements > maxXmlElements)
                return fail();
            open.back()->addChildElement(juce::XmlElement::createTextElement(text));
        }
    }

    static XmlBuilder& of(void* data) { return *static_cast<XmlBuilder*>(data); }

    static void start(void* data, const XML_Char* name, const XML_Char** atts)
    {
        auto& b = of(data);
        if (b.failed)
            return;
        // Text before a child is flushed first, so it comes before that child among the parent's
        // children.
        b.flushText();
        // flushText may itself fail; the depth test allows at most maxXmlDepth elements open at
        // once.
        if (b.failed || ++b.elements > maxXmlElements || (int)b.open.size() >= maxXmlDepth)
            return b.fail();

        auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(name));
        for (int i = 0; atts[i] != nullptr; i += 2)
        {
            // The attribute count runs across the whole document, not per element.
            if (++b.attributes > maxXmlAttributes || std::strncmp(atts[i], "base64:", 7) == 0)
                return b.fail();
            element->setAttribute(juce::Identifier(juce::String::fromUTF8(atts[i])),
                                  juce::String::fromUTF8(atts[i + 1]));
        }
        auto* raw = element.get();
        // The first element becomes root and owns the tree; each later one is handed to its
        // parent, and open keeps only a plain pointer to it.
        if (b.open.empty())
            b.root = std::move(element);
        else
            b.open.back()->addChildElement(element.release());
        b.open.push_back(raw);
    }

    static void end(void* data, const XML_Char*)
    {
        auto& b = of(data);
        if (b.failed)
            return;
        b.flushText();
        b.open.pop_back();
        // Closing the root stops expat, so whatever follows it is never parsed; a failure in
        // flushText keeps rootDone false.
        if (b.open.empty() && !b.failed)
        {
            b.rootDone = true;
            XML_StopParser(b.parser, XML_FALSE);
        }
    }

    static void characters(void* data, const XML_Char* s, int length)
    {
        auto& b = of(data);
        // Text outside the root is dropped.
        if (!b.failed && !b.open.empty())
            b.pendingText.append(s, (size_t)length);
    }

    static void doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of(data).fail();
    }

    static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of(data).fail();
    }

    static void instruction(void* data, const XML_Char*, const XML_Char*)
    {
        if (!of(data).open.empty())
            of(data).fail();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml(const char* text, size_t size)
{
    if (text == nullptr)
        return {};
    const auto mended = withAllowedReferences(text, size);
    // An empty result means no reference was replaced, so the original text is parsed.
    if (!mended.empty())
        return XmlBuilder().parse(mended.data(), mended.size());
    return XmlBuilder().parse(text, size);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text)
{
    return parseUntrustedXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool readWholeFile(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    if (!file.existsAsFile())
        return false;
    const auto size = file.getSize();
    // The size is checked before the file is opened, so a file that is too large is refused
    // without being read.
    if (size < 0 || size > maxBytes)
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    data.setSize((size_t)size);
    // An empty file gives an empty block and true; a short read gives false, with data already
    // resized.
    return size == 0 || in.read(data.getData(), (int)size) == (int)size;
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
    // A file of at most two bytes reads as empty text and true, whatever its bytes.
    if (size <= 2)
    {
        text = {};
        return true;
    }
    // Only the first two bytes decide; createStringFromData then decodes by that mark.
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(bytes) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(bytes))
    {
        // The framework keeps a lone surrogate as it stands, which no XML
        // reader accepts.
        const auto decoded = juce::String::createStringFromData(bytes, (int)size);
        std::vector<juce::juce_wchar> chars;
        chars.reserve((size_t)decoded.length() + 1);
        // The loop ends at the first decoded zero, so a U+0000 in the file ends the text; every
        // other code point outside isUnicodeCharacter becomes U+FFFD.
        for (auto p = decoded.getCharPointer(); !p.isEmpty();)
        {
            const auto c = (juce::uint32)p.getAndAdvance();
            chars.push_back(isUnicodeCharacter(c) ? (juce::juce_wchar)c : (juce::juce_wchar)0xFFFD);
        }
        chars.push_back(0);
        text = juce::String(juce::CharPointer_UTF32(chars.data()));
        return true;
    }
    size_t length = (size_t)size;
    // Reads three bytes; size is at least 3 here, so the skip stays inside the data.
    if (juce::CharPointer_UTF8::isByteOrderMark(bytes))
    {
        bytes += 3;
        length -= 3;
    }
    text = stringFromUtf8(bytes, length);
    return true;
}
} // namespace Velk
