#include "core/PluginProcessor.h"
#include "presets/ParameterTree.h"
#include "presets/SafeWrite.h"
#include "presets/Untrusted.h"

#include <algorithm>

namespace
{
// A patch is a few kilobytes; anything this large is not one.
constexpr juce::int64 maxPatchFileBytes = 16 * 1024 * 1024;
const juce::Identifier nameId("name");

juce::Result unreadable(const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail("Could not read \"" + file.getFileName() + "\": " + reason);
}

juce::Result notAPatch(const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail("\"" + file.getFileName() + "\" is not a patch file: " + reason);
}
} // namespace

juce::Result VelkProcessor::savePatchFile(const juce::File& file)
{
    auto state = savedParameterTree();
    state.setProperty(nameId, getProgramName(getCurrentProgram()), nullptr);
    const auto xml = state.createXml();
    if (xml == nullptr)
        return juce::Result::fail("Could not save \"" + file.getFileName() + "\": the patch has no values.");
    juce::MemoryOutputStream text;
    xml->writeTo(text);
    return Velk::writeThroughTemporary(file, 0, text.getMemoryBlock());
}

juce::Result VelkProcessor::loadPatchFile(const juce::File& file)
{
    if (file.isDirectory())
        return unreadable(file, "It is a folder.");
    if (!file.existsAsFile())
        return unreadable(file, "The file does not exist.");
    if (file.getSize() > maxPatchFileBytes)
        return notAPatch(file, "It is larger than 16 MB, far more than a patch holds.");

    // Read as text first: a document never reaches other files through its
    // document type.
    juce::String text;
    if (!Velk::readTextFile(file, maxPatchFileBytes, text))
        return unreadable(file, "The file cannot be opened or read in full.");
    if (text.trim().isEmpty())
        return notAPatch(file, "The file is empty.");
    const auto xml = Velk::parseUntrustedXml(text);
    if (xml == nullptr)
        return notAPatch(file, "Its text is not the XML of a patch.");
    const auto type = parameters.state.getType().toString();
    if (!xml->getTagName().equalsIgnoreCase(type))
    {
        // The name comes from the file: a long one is cut.
        const auto tag = xml->getTagName();
        return notAPatch(file, "Its root element is <" +
                                   (tag.length() > 40 ? tag.substring(0, 40) + "..." : tag) + ">, not <" +
                                   type + ">.");
    }

    float values[Velk::numParams];
    bool found[Velk::numParams];
    Velk::readParameterValues(*xml, values, found);
    // Renaming the program for a file that sets nothing would mark the bank
    // changed for no change.
    if (std::none_of(std::begin(found), std::end(found), [](bool f) { return f; }))
        return notAPatch(file, "It holds no value of any of " + type + "'s parameters.");
    {
        // A whole sound at once, faded to as a program step is.
        const Velk::ValuesGoingIn step(programSteps);
        for (int row = 0; row < Velk::numParams; ++row)
            if (auto* parameter = parameters.getParameter(Velk::paramDef(row).id);
                parameter != nullptr && found[row])
                parameter->setValueNotifyingHost(parameter->convertTo0to1(values[row]));
    }

    const auto name =
        xml->hasAttribute(nameId) ? xml->getStringAttribute(nameId) : file.getFileNameWithoutExtension();
    changeProgramName(currentProgram.load(), name);
    return juce::Result::ok();
}
