/*
 * Builds the built-in bank from two embedded texts: a comma-separated table with one program per
 * line, and a trims list with one trim per line in the same order. factoryBanks parses both on its
 * first call and hands every later caller the same vector.
 */
#include "presets/Banks.h"

#include "core/Params.h"

#include <VelkAssets.h>

namespace Velk
{
namespace
{
juce::String resourceText(const char* name)
{
    int size = 0;
    const char* data = VelkAssets::getNamedResource(name, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::String::createStringFromData(data, size);
}

float tableNumber(const juce::String& field)
{
    auto text = field.getCharPointer();
    return (float)juce::CharacterFunctions::readDoubleValue(text);
}

std::vector<Bank> load()
{
    // The table is read with the size its lookup reports, never a fixed length.
    return {parseFactoryTable(resourceText("factory_csv"), resourceText("trims_factory_txt"))};
}
} // namespace

Bank parseFactoryTable(const juce::String& tableText, const juce::String& trimsText)
{
    Bank bank;
    bank.name = "Velk (built in)";

    const auto trims = juce::StringArray::fromLines(trimsText);
    auto lines = juce::StringArray::fromLines(tableText);
    // The loop walks backward so that a removal never shifts a line still to be visited.
    for (int i = lines.size(); --i >= 0;)
        if (!lines[i].containsNonWhitespaceChars())
            lines.remove(i);

    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens(line, ",", "");

        Patch patch;
        patch.name = fields[0];
        patch.values.resize(numParams);
        for (int row = 0; row < numParams; ++row)
            patch.values[(size_t)row] =
                row + 1 < fields.size() ? tableNumber(fields[row + 1]) : paramDef(row).defaultValue;

        const int n = (int)bank.patches.size();
        // The trim on line n goes with the nth non-blank table line. A missing or empty trim line
        // leaves the trim at 1.
        if (n < trims.size() && trims[n].isNotEmpty())
            patch.trim = tableNumber(trims[n]);
        bank.patches.push_back(std::move(patch));
    }
    return bank;
}

const std::vector<Bank>& factoryBanks()
{
    static const std::vector<Bank> banks = load();
    return banks;
}
} // namespace Velk
