#include "core/PluginProcessor.h"
#include "presets/StateText.h"
#include "presets/Untrusted.h"

#include <cstring>

namespace
{
const juce::Identifier programId("program"), bankId("bank"), trimId("trim"), viewId("view"),
    bankNameId("bankName"), bankDataId("bankData"), bankTrimsId("bankTrims");

// The XML text of a blob in the framework's wrapped form ("VC2!", length,
// text), or empty when the blob is not one.
juce::String blobText(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, "VC2!", 4) != 0)
        return {};
    const auto length = (int)juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length <= 0)
        return {};

    return Velk::stringFromUtf8(bytes + 8, (size_t)juce::jmin(length, sizeInBytes - 8));
}

// Parameter values from outside are read here, bounded, before the parameter
// state reads them: a non-finite one takes the row's default.
void makeValuesFinite(juce::ValueTree& tree)
{
    static const juce::Identifier idId("id"), valueId("value");
    for (auto child : tree)
    {
        if (!child.hasProperty(valueId))
            continue;
        const auto row = Velk::rowOfId(child.getProperty(idId).toString());
        if (row < 0)
            continue;
        const float v = Velk::finiteOr(Velk::readNumber(child.getProperty(valueId).toString()),
                                       Velk::paramDef(row).defaultValue);
        child.setProperty(valueId, v, nullptr);
    }
}
} // namespace

void VelkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty(programId, currentProgram.load(), nullptr);
    state.setProperty(bankId, bankIndex, nullptr);
    state.setProperty(trimId, (double)currentTrim.load(), nullptr);
    state.setProperty(viewId, classicView.load() ? "classic" : "modern", nullptr);
    if (bankModified)
    {
        state.setProperty(bankNameId, bank.name, nullptr);
        state.setProperty(bankDataId, Velk::bankToText(bank), nullptr);
        state.setProperty(bankTrimsId, Velk::trimsToText(bank), nullptr);
    }

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VelkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = Velk::parseUntrustedXml(blobText(data, sizeInBytes));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    auto text = [&tree](const juce::Identifier& id) { return tree.getProperty(id).toString(); };
    auto integer = [&tree](const juce::Identifier& id, int fallback)
    { return tree.hasProperty(id) ? Velk::readInteger(tree.getProperty(id).toString()) : fallback; };

    const auto bankData = text(bankDataId);
    if (bankData.isEmpty())
    {
        const int index = integer(bankId, 0);
        const auto& builtIn = Velk::factoryBanks();
        if ((unsigned)index < (unsigned)builtIn.size())
        {
            bank = builtIn[(size_t)index];
            bankIndex = index;
            bankModified = false;
        }
    }
    else
    {
        auto programs = Velk::programsFromText(bankData);
        Velk::applyTrimsText(text(bankTrimsId), programs);
        if (!programs.empty())
        {
            bank.patches = std::move(programs);
            bank.name = text(bankNameId);
            bankModified = true;
        }
        bankIndex = integer(bankId, -1);
    }

    const int last = juce::jmax(0, (int)bank.patches.size() - 1);
    currentProgram.store(juce::jlimit(0, last, integer(programId, 0)));
    currentTrim.store(tree.hasProperty(trimId) ? Velk::heldTrim(Velk::readNumber(text(trimId))) : 1.0f);
    classicView.store(tree.getProperty(viewId, "modern").toString() == "classic");

    for (const auto* id : {&programId, &bankId, &bankNameId, &bankDataId, &bankTrimsId, &trimId, &viewId})
        tree.removeProperty(*id, nullptr);
    makeValuesFinite(tree);
    parameters.replaceState(tree);
}
