#pragma once

// Reads the sound designers' library source (library.txt) and writes the
// factory table from it. Header-only so that the test can check the committed
// table against the source without building the tool.
//
// Source format, one statement per line, "#" starts a comment:
//   template NAME                 a block of values to start programs from
//   program N "Name"              the program on table line N (1..128)
//   program N..M "Name"           the same program on lines N to M
//   like NAME | like "Name"       start from a template or an earlier program
//   trim 1.389                    a fixed trim (otherwise the tool measures one)
//   A: 10 5 3.3                   harmonics 1, 2, 3 ... of set A (the rest 0)
//   B: saw 8 slope 1.5 upto 12    a recipe: 8 / h^1.5 for h = 1..12
//   B: square 8                   odd harmonics only, 8 / h
//   B: sine 10                    harmonic 1 only
//   Amp: attack -1, sustain 7.6   sets "Amp Attack" and "Amp Sustain"
//   Octave 5.8, Volume 4          plain parameter names
// A block without "like" starts from the parameter defaults. The added
// parameters (detune, drift, line filters) are not in the table and keep
// their defaults.

#include "core/Params.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Velk::Factory
{
constexpr int numPrograms = 128;

struct Program
{
    juce::String name;
    std::vector<float> values; // numParams plain values
    bool fixedTrim = false;
    float trim = 1.0f;
    int sourceLine = 0; // line of its "program" statement
};

struct Library
{
    std::vector<Program> programs; // one per table line, in table order
    juce::StringArray errors;      // "line N: ..." messages; empty when the source is good
};

namespace detail
{
inline bool readNumber(const juce::String& text, float& out)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != 0 || !std::isfinite(v))
        return false;
    out = (float)v;
    return true;
}

inline std::vector<float> defaults()
{
    std::vector<float> values((size_t)numParams);
    for (int row = 0; row < numParams; ++row)
        values[(size_t)row] = paramDef(row).defaultValue;
    return values;
}

inline juce::String withoutComment(const juce::String& line)
{
    bool quoted = false;
    for (int i = 0; i < line.length(); ++i)
    {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substring(0, i);
    }
    return line;
}

// The 16 harmonic values of a list of numbers or of a recipe.
inline bool readHarmonics(const juce::String& text, float out[16], juce::String& error)
{
    juce::StringArray words;
    words.addTokens(text, " \t", "");
    words.removeEmptyStrings();
    for (int h = 0; h < 16; ++h)
        out[h] = 0.0f;
    if (words.isEmpty())
        return true;

    const auto kind = words[0].toLowerCase();
    if (kind == "saw" || kind == "square" || kind == "sine")
    {
        float amount = 0.0f, slope = 1.0f, upto = 16.0f;
        if (words.size() < 2 || !readNumber(words[1], amount))
        {
            error = "recipe needs an amplitude";
            return false;
        }
        for (int i = 2; i < words.size(); i += 2)
        {
            float v = 0.0f;
            if (i + 1 >= words.size() || !readNumber(words[i + 1], v))
            {
                error = "recipe option needs a number: " + words[i];
                return false;
            }
            if (words[i] == "slope")
                slope = v;
            else if (words[i] == "upto")
                upto = v;
            else
            {
                error = "unknown recipe option: " + words[i];
                return false;
            }
        }
        for (int h = 1; h <= 16; ++h)
        {
            const bool used = kind == "saw" || (kind == "square" && h % 2 == 1) || (kind == "sine" && h == 1);
            if (used && (float)h <= upto)
                out[h - 1] = amount / std::pow((float)h, slope);
        }
        return true;
    }

    if (words.size() > 16)
    {
        error = "more than 16 harmonics";
        return false;
    }
    for (int h = 0; h < words.size(); ++h)
        if (!readNumber(words[h], out[h]))
        {
            error = "not a number: " + words[h];
            return false;
        }
    return true;
}

// "key value" -> the row of prefix + key and the value.
inline bool readSetting(const juce::String& prefix, const juce::String& item, int& row, float& value,
                        juce::String& error)
{
    const auto text = item.trim();
    const int cut = text.lastIndexOfAnyOf(" \t");
    if (cut <= 0)
    {
        error = "expected a name and a value: " + text;
        return false;
    }
    const auto name = (prefix.isEmpty() ? juce::String() : prefix + " ") + text.substring(0, cut).trim();
    row = findParam(name);
    if (row < 0 || row >= numInheritedParams)
    {
        error = "no parameter of the table is called \"" + name + "\"";
        return false;
    }
    if (!readNumber(text.substring(cut + 1), value))
    {
        error = "not a number: " + text.substring(cut + 1);
        return false;
    }
    return true;
}

// At most six significant digits, exponent form for tiny values, no "-0".
inline juce::String formatValue(float v)
{
    if (v == 0.0f)
        return "0";
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", (double)v);
    return text;
}
} // namespace detail

inline Library parseLibrary(const juce::String& source)
{
    using namespace detail;
    struct Block
    {
        bool isTemplate = false;
        int first = 0, last = 0;
        Program program;
        bool assigned = false;
    };
    std::vector<Block> blocks;
    Library library;
    auto fail = [&library](int line, const juce::String& message)
    { library.errors.add("line " + juce::String(line) + ": " + message); };

    const auto lines = juce::StringArray::fromLines(source);
    for (int n = 0; n < lines.size(); ++n)
    {
        const int lineNumber = n + 1;
        const auto line = withoutComment(lines[n]).trim();
        if (line.isEmpty())
            continue;
        const auto word = line.upToFirstOccurrenceOf(" ", false, false).toLowerCase();
        const auto rest = line.fromFirstOccurrenceOf(" ", false, false).trim();

        if (word == "template" || word == "program")
        {
            Block block;
            block.program.values = defaults();
            block.program.sourceLine = lineNumber;
            if (word == "template")
            {
                block.isTemplate = true;
                block.program.name = rest;
                if (rest.isEmpty() || rest.containsAnyOf(" \t\""))
                    fail(lineNumber, "a template needs a one-word name");
            }
            else
            {
                const auto range = rest.upToFirstOccurrenceOf("\"", false, false).trim();
                block.program.name =
                    rest.fromFirstOccurrenceOf("\"", false, false).upToLastOccurrenceOf("\"", false, false);
                block.first = range.upToFirstOccurrenceOf("..", false, false).getIntValue();
                block.last = range.contains("..")
                                 ? range.fromFirstOccurrenceOf("..", false, false).getIntValue()
                                 : block.first;
                if (!rest.endsWithChar('"') || rest.indexOfChar('"') == rest.lastIndexOfChar('"'))
                    fail(lineNumber, "a program needs a name in double quotes");
                if (block.first < 1 || block.last > numPrograms || block.last < block.first ||
                    !range.containsOnly("0123456789."))
                    fail(lineNumber, "program lines must lie within 1.." + juce::String(numPrograms));
                if (block.program.name.containsAnyOf(",\r\n") || block.program.name.isEmpty())
                    fail(lineNumber, "a program name cannot be empty or hold a comma");
            }
            blocks.push_back(block);
            continue;
        }

        if (blocks.empty())
        {
            fail(lineNumber, "a setting outside any program or template");
            continue;
        }
        auto& block = blocks.back();

        if (word == "like")
        {
            const auto target = rest.unquoted();
            const Block* from = nullptr;
            for (const auto& b : blocks)
                if (&b != &block && b.program.name == target)
                {
                    from = &b;
                    break;
                }
            if (from == nullptr)
                fail(lineNumber, "nothing earlier is called \"" + target + "\"");
            else if (block.assigned)
                fail(lineNumber, "\"like\" must come before the settings");
            else
                block.program.values = from->program.values;
            continue;
        }

        block.assigned = true;
        if (word == "trim")
        {
            float trim = 0.0f;
            if (block.isTemplate || !readNumber(rest, trim) || trim <= 0.0f)
                fail(lineNumber, "a trim is a positive number of a program");
            block.program.fixedTrim = true;
            block.program.trim = trim;
            continue;
        }

        const auto head = line.upToFirstOccurrenceOf(":", false, false).trim();
        const auto body = line.contains(":") ? line.fromFirstOccurrenceOf(":", false, false) : line;
        if (line.contains(":") && (head == "A" || head == "B"))
        {
            float amounts[16];
            juce::String error;
            if (!readHarmonics(body, amounts, error))
                fail(lineNumber, error);
            const int base = head == "A" ? Role::harmonicA : Role::harmonicB;
            for (int h = 0; h < 16; ++h)
                block.program.values[(size_t)ids()[base + h]] = amounts[h];
            continue;
        }

        juce::StringArray items;
        items.addTokens(body, ",", "");
        for (const auto& item : items)
        {
            int row = -1;
            float value = 0.0f;
            juce::String error;
            if (readSetting(line.contains(":") ? head : juce::String(), item, row, value, error))
                block.program.values[(size_t)row] = value;
            else
                fail(lineNumber, error);
        }
    }

    // Every table line exactly once; every value inside its range.
    library.programs.resize(numPrograms);
    std::vector<int> owner((size_t)numPrograms, 0);
    for (const auto& block : blocks)
    {
        if (block.isTemplate)
            continue;
        for (int row = 0; row < numInheritedParams; ++row)
        {
            const auto& def = paramDef(row);
            const float v = block.program.values[(size_t)row];
            float written = v; // the value as the table will hold it
            detail::readNumber(detail::formatValue(v), written);
            if (!(written >= def.minValue && written <= def.maxValue))
                fail(block.program.sourceLine,
                     juce::String(def.name) + " is outside its range: " + detail::formatValue(v));
            if (def.isChoice && (v != std::floor(v) || v > 5.0f))
                fail(block.program.sourceLine, juce::String(def.name) + " must be a whole number 0..5");
        }
        for (int index = block.first; index <= block.last && index >= 1 && index <= numPrograms; ++index)
        {
            if (owner[(size_t)index - 1] != 0)
                fail(block.program.sourceLine, "table line " + juce::String(index) +
                                                   " is already given at line " +
                                                   juce::String(owner[(size_t)index - 1]));
            owner[(size_t)index - 1] = block.program.sourceLine;
            library.programs[(size_t)index - 1] = block.program;
        }
    }
    for (int index = 1; index <= numPrograms; ++index)
        if (owner[(size_t)index - 1] == 0)
            library.errors.add("table line " + juce::String(index) + " has no program");
    return library;
}

// The factory table: one line per program, the name and the 74 inherited
// values, each line ended by LF.
inline juce::String tableText(const Library& library)
{
    juce::String text;
    for (const auto& program : library.programs)
    {
        text << program.name;
        for (int row = 0; row < numInheritedParams; ++row)
            text << "," << detail::formatValue(program.values.empty() ? 0.0f : program.values[(size_t)row]);
        text << "\n";
    }
    return text;
}

// The trims list: three decimals, CR LF between lines, none after the last.
inline juce::String trimsText(const std::vector<float>& trims)
{
    juce::StringArray lines;
    for (float t : trims)
        lines.add(juce::String(t, 3));
    return lines.joinIntoString("\r\n");
}
} // namespace Velk::Factory
