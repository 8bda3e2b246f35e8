#include "presets/StateText.h"

#include "core/Params.h"
#include "presets/BankFormat.h"
#include "presets/Untrusted.h"

namespace Velk
{
namespace
{
// A line break in a name would split the program in two on the way back, and a
// comma would start its values early: both travel as blanks.
juce::String nameForText(const juce::String& name)
{
    return name.replaceCharacters(",\r\n", "   ");
}
} // namespace

int rowOfId(const juce::String& id)
{
    for (int row = 0; row < numParams; ++row)
        if (id == paramDef(row).id)
            return row;
    return -1;
}

juce::String bankToText(const Bank& bank)
{
    juce::MemoryOutputStream text;
    for (const auto& patch : bank.patches)
    {
        text << nameForText(patch.name);
        for (int row = 0; row < numParams; ++row)
            text << "," << juce::String(patchValue(patch, row), 5);
        text << "\n";
    }
    return text.toString();
}

juce::String trimsToText(const Bank& bank)
{
    juce::StringArray trims;
    for (const auto& patch : bank.patches)
        trims.add(juce::String(heldTrim(patch.trim), 4));
    return trims.joinIntoString(",");
}

std::vector<Patch> programsFromText(const juce::String& text)
{
    std::vector<Patch> programs;
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();

    // Lines end at LF, CR LF or a lone CR; empty lines are skipped. Fields are
    // walked in place, so neither many lines nor many commas cost more than
    // the programs kept.
    while (p < end && (int)programs.size() < maxBankPrograms)
    {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;

        if (lineEnd > p)
        {
            Patch patch;
            patch.values.resize(numParams);
            const char* field = p;
            for (int f = 0; f <= numParams; ++f)
            {
                const char* fieldEnd = field;
                while (fieldEnd < lineEnd && *fieldEnd != ',')
                    ++fieldEnd;
                if (f == 0)
                    patch.name = juce::String::fromUTF8(field, (int)(fieldEnd - field));
                else
                    patch.values[(size_t)(f - 1)] =
                        finiteOr(readNumber(field, fieldEnd), paramDef(f - 1).defaultValue);
                if (fieldEnd == lineEnd)
                {
                    for (int row = f; row < numParams; ++row)
                        patch.values[(size_t)row] = paramDef(row).defaultValue;
                    break;
                }
                field = fieldEnd + 1;
            }
            programs.push_back(std::move(patch));
        }

        p = lineEnd;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n' && (p == lineEnd || p[-1] == '\r'))
            ++p;
    }
    return programs;
}

void applyTrimsText(const juce::String& text, std::vector<Patch>& programs)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const char* fieldEnd = p;
        while (fieldEnd < end && *fieldEnd != ',')
            ++fieldEnd;
        if (fieldEnd > p)
        {
            programs[i].trim = heldTrim(readNumber(p, fieldEnd));
        }
        if (fieldEnd == end)
            break;
        p = fieldEnd + 1;
    }
}
} // namespace Velk
