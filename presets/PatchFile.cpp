#include "core/PluginProcessor.h"
#include "presets/ParameterTree.h"
#include "presets/SafeWrite.h"
#include "presets/Untrusted.h"

namespace
{
// A patch is a few kilobytes; anything this large is not one.
constexpr juce::int64 maxPatchFileBytes = 16 * 1024 * 1024;
const juce::Identifier nameId("name");
} // namespace

void VelkProcessor::savePatchFile(const juce::File& file)
{
    auto state = savedParameterTree();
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

    float values[Velk::numParams];
    bool found[Velk::numParams];
    Velk::readParameterValues(*xml, values, found);
    for (int row = 0; row < Velk::numParams; ++row)
        if (auto* parameter = parameters.getParameter(Velk::paramDef(row).id);
            parameter != nullptr && found[row])
            parameter->setValueNotifyingHost(parameter->convertTo0to1(values[row]));

    const auto name =
        xml->hasAttribute(nameId) ? xml->getStringAttribute(nameId) : file.getFileNameWithoutExtension();
    changeProgramName(currentProgram.load(), name);
}
