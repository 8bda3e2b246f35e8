#include "presets/ParameterTree.h"

#include "core/PluginProcessor.h"
#include "presets/StateText.h"
#include "presets/Untrusted.h"

namespace
{
const juce::Identifier paramType("PARAM"), idId("id"), valueId("value");
} // namespace

namespace Velk
{
juce::ValueTree parameterChild(int row, float value)
{
    juce::ValueTree child(paramType);
    child.setProperty(idId, paramDef(row).id, nullptr);
    child.setProperty(valueId, finiteOr(value, paramDef(row).defaultValue), nullptr);
    return child;
}

void readParameterValues(const juce::XmlElement& root, float (&values)[numParams], bool (&found)[numParams])
{
    std::fill(std::begin(found), std::end(found), false);
    for (int row = 0; row < numParams; ++row)
        values[row] = paramDef(row).defaultValue;

    // Duplicates are settled as the patch reader always settled them: the
    // first wins, in both files and states.
    for (const auto* child : root.getChildIterator())
    {
        if (!child->hasAttribute(valueId))
            continue;
        const int row = rowOfId(child->getStringAttribute(idId));
        if (row < 0 || found[row])
            continue;
        values[row] = finiteOr(readNumber(child->getStringAttribute(valueId)), paramDef(row).defaultValue);
        found[row] = true;
    }
}
} // namespace Velk

juce::ValueTree VelkProcessor::savedParameterTree()
{
    // The live values, whatever the live tree holds: every row, with a value.
    auto tree = parameters.copyState();
    tree.removeAllChildren(nullptr);
    for (int row = 0; row < Velk::numParams; ++row)
        tree.appendChild(Velk::parameterChild(row, rawValues[row]->load()), nullptr);
    return tree;
}
