#include "core/PluginProcessor.h"
#include "presets/SafeWrite.h"
#include "presets/Untrusted.h"

namespace
{
// A patch is a few kilobytes; anything this large is not one.
constexpr juce::int64 maxPatchFileBytes = 16 * 1024 * 1024;
const juce::Identifier nameId("name"), idId("id"), valueId("value");
} // namespace

void VelkProcessor::savePatchFile(const juce::File& file)
{
    auto state = parameters.copyState();
    state.setProperty(nameId, getProgramName(getCurrentProgram()), nullptr);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return;
    Velk::writeThroughTemporary(file, 0, 16384, [&xml](juce::OutputStream& out) { xml->writeTo(out); });
}

void VelkProcessor::loadPatchFile(const juce::File& file)
{
    // Read as text first: a document never reaches other files through its
    // document type.
    juce::String text;
    if (!Velk::readTextFile(file, maxPatchFileBytes, text))
        return;
    const auto xml = Velk::parseUntrustedXml(text);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return;

    const auto tree = juce::ValueTree::fromXml(*xml);
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const juce::String id = Velk::paramDef(row).id;
        const auto child = tree.getChildWithProperty(idId, id);
        auto* parameter = parameters.getParameter(id);
        if (!child.isValid() || parameter == nullptr)
            continue;
        const float v = Velk::finiteOr(Velk::readNumber(child.getProperty(valueId).toString()),
                                       Velk::paramDef(row).defaultValue);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(v));
    }

    const auto name =
        tree.hasProperty(nameId) ? tree.getProperty(nameId).toString() : file.getFileNameWithoutExtension();
    changeProgramName(currentProgram.load(), name);
}
