/*
 * Checks command-line numbers first by their characters and then by a full strtoll or strtod
 * parse, so blanks, trailing text, hexadecimal, inf and nan never pass; the read functions pair
 * each check with a message that names the option and its range, and write the target only when
 * the value is accepted.
 */
#include "tools/args/Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace VelkTools
{
namespace
{
bool onlyOf(const std::string& s, const char* allowed)
{
    return !s.empty() && s.find_first_not_of(allowed) == std::string::npos;
}

juce::String shown(double v)
{
    // Whole bounds print without a decimal part, so a range of 0 to 1 reads "0 to 1" rather than
    // "0.0 to 1.0"; magnitudes of 1e15 and above keep the double form.
    return v == std::floor(v) && std::abs(v) < 1e15 ? juce::String((juce::int64)v) : juce::String(v);
}
} // namespace

bool wholeNumber(const juce::String& text, juce::int64 lo, juce::int64 hi, juce::int64& value)
{
    const auto s = text.toStdString();
    // A leading sign is skipped only for the digit check, and strtoll still reads it; "-" alone
    // leaves an empty rest and is refused.
    const size_t digits = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (!onlyOf(s.substr(digits), "0123456789"))
        return false;
    // errno is cleared so that an ERANGE seen below comes from this call; "99999999999999999999"
    // is refused rather than clamped.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE || end != s.c_str() + s.size() || v < lo || v > hi)
        return false;
    value = (juce::int64)v;
    return true;
}

bool realNumber(const juce::String& text, double lo, double hi, double& value)
{
    // Digits, sign, point and exponent only: no "inf", "nan" or hexadecimal.
    const auto s = text.toStdString();
    // Requiring at least one digit refuses ".", "e" and "+-"; the full-length end check below then
    // refuses mixes such as "1e" or "1.2.3" that pass the character set.
    if (!onlyOf(s, "0123456789+-.eE") || s.find_first_of("0123456789") == std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno == ERANGE || end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

juce::String notWhole(const juce::String& option, const juce::String& text, juce::int64 lo, juce::int64 hi)
{
    return option + ": \"" + text + "\" is not a whole number from " + juce::String(lo) + " to " +
           juce::String(hi);
}

juce::String notReal(const juce::String& option, const juce::String& text, double lo, double hi)
{
    return option + ": \"" + text + "\" is not a number from " + shown(lo) + " to " + shown(hi);
}

juce::String readWhole(const juce::String& option, const juce::String& text, juce::int64 lo, juce::int64 hi,
                       int& to)
{
    juce::int64 v = 0;
    if (!wholeNumber(text, lo, hi, v))
        return notWhole(option, text, lo, hi);
    // lo and hi are expected to lie within int, since the checked value is narrowed here.
    to = (int)v;
    return {};
}

juce::String readReal(const juce::String& option, const juce::String& text, double lo, double hi, double& to)
{
    return realNumber(text, lo, hi, to) ? juce::String() : notReal(option, text, lo, hi);
}
} // namespace VelkTools
