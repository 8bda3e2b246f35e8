/*
 * Saves and restores the processor's state as XML wrapped in the framework's "VC2!" blob. Saving
 * writes every row's live value together with the program, bank index, trim and view. The bank's
 * full contents are written only when it has been modified. Restoring checks the root tag, then
 * either picks a built-in bank by index or rebuilds the bank from its text. It then clamps the
 * program and trim and rebuilds the parameter tree. Last, it records the restored values so that a
 * host's reselection of the same program can keep them.
 */
#include "core/PluginProcessor.h"
#include "presets/Names.h"
#include "presets/ParameterTree.h"
#include "presets/StateText.h"
#include "presets/Untrusted.h"

#include <cstring>

namespace
{
const juce::Identifier programId("program"), bankId("bank"), trimId("trim"), viewId("view"),
    bankNameId("bankName"), bankDataId("bankData"), bankTrimsId("bankTrims"), bankEditedId("bankEdited");

// The XML text of a blob in the framework's wrapped form ("VC2!", length,
// text), or empty when the blob is not one.
juce::String blobText(const void* data, int sizeInBytes)
{
    // The tag and the length take 8 bytes, so a blob with no text after them is refused.
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, "VC2!", 4) != 0)
        return {};
    const auto length = (int)juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length <= 0)
        return {};

    // The jmin keeps reading within the bytes handed over: with 20 bytes and a stated length of
    // 100, only 12 bytes are read.
    return Velk::stringFromUtf8(bytes + 8, (size_t)juce::jmin(length, sizeInBytes - 8));
}
} // namespace

void VelkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = savedParameterTree();
    state.setProperty(programId, currentProgram.load(), nullptr);
    state.setProperty(bankId, bankIndex, nullptr);
    state.setProperty(trimId, (double)currentTrim.load(), nullptr);
    state.setProperty(viewId, classicView.load() ? "classic" : "modern", nullptr);
    // An unmodified bank is saved as its index alone, and restoring loads the built-in bank again
    // by that index.
    if (bankModified)
    {
        const juce::ScopedLock lock(bankLock);
        state.setProperty(bankNameId, bank.name, nullptr);
        state.setProperty(bankDataId, Velk::bankToText(bank), nullptr);
        state.setProperty(bankTrimsId, Velk::trimsToText(bank), nullptr);
        // Whether the bank holds what no bank file holds, so that a reopened
        // project asks before replacing it only then.
        state.setProperty(bankEditedId, bankEdited ? 1 : 0, nullptr);
    }

    // Resetting first means a failed createXml leaves the block empty rather than holding an older
    // state.
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VelkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool VelkProcessor::restoreState(const void* data, int sizeInBytes)
{
    const auto xml = Velk::parseUntrustedXml(blobText(data, sizeInBytes));
    // A document whose root differs from the parameter tree's type, ignoring case, changes
    // nothing.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return false;

    auto text = [&xml](const juce::Identifier& id) { return xml->getStringAttribute(id); };
    auto integer = [&xml](const juce::Identifier& id, int fallback)
    { return xml->hasAttribute(id) ? Velk::readInteger(xml->getStringAttribute(id)) : fallback; };

    const auto bankData = text(bankDataId);
    if (bankData.isEmpty())
    {
        const int index = integer(bankId, 0);
        const auto& builtIn = Velk::factoryBanks();
        // The unsigned cast makes a negative index fail the same test; an out-of-range index keeps
        // the current bank.
        if ((unsigned)index < (unsigned)builtIn.size())
        {
            const juce::ScopedLock lock(bankLock);
            bank = builtIn[(size_t)index];
            bankIndex = index;
            bankModified = false;
            bankEdited = false;
        }
    }
    else
    {
        auto programs = Velk::programsFromText(bankData);
        Velk::applyTrimsText(text(bankTrimsId), programs);
        if (!programs.empty())
        {
            Velk::Bank restored{text(bankNameId), std::move(programs)};
            // Names are cut outside the lock, so the lock is held only for the move.
            Velk::holdNames(restored);
            const juce::ScopedLock lock(bankLock);
            bank = std::move(restored);
            bankModified = true;
            // A state from before this was recorded may hold edits.
            bankEdited = !xml->hasAttribute(bankEditedId) || text(bankEditedId) != "0";
        }
        // The index is set whether or not any programs were read; an absent one becomes -1.
        bankIndex = integer(bankId, -1);
    }

    // getNumPrograms takes the lock itself. For 128 programs, a saved program of 500 gives 127 and
    // one of -3 gives 0. An empty bank gives 0.
    const int last = juce::jmax(0, getNumPrograms() - 1);
    currentProgram.store(juce::jlimit(0, last, integer(programId, 0)));
    currentTrim.store(xml->hasAttribute(trimId) ? Velk::heldTrim(Velk::readNumber(text(trimId))) : 1.0f);
    classicView.store(xml->hasAttribute(viewId) && text(viewId) == "classic");

    // The new parameter tree: the root's other attributes as they stand, and
    // every row, a row that the state lacks at its default, so that a state from
    // before a row existed sounds the same whatever played before.
    juce::ValueTree tree(parameters.state.getType());
    // The eight attributes handled above are left out, so they never become properties of the
    // parameter tree.
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const juce::Identifier name(xml->getAttributeName(i));
        if (name != programId && name != bankId && name != bankNameId && name != bankDataId &&
            name != bankTrimsId && name != bankEditedId && name != trimId && name != viewId)
            tree.setProperty(name, xml->getAttributeValue(i), nullptr);
    }
    float values[Velk::numParams];
    bool found[Velk::numParams];
    Velk::readParameterValues(*xml, values, found);
    for (int row = 0; row < Velk::numParams; ++row)
        tree.appendChild(Velk::parameterChild(row, values[row]), nullptr);
    parameters.replaceState(tree);

    {
        // The values are read back after replaceState and kept under the lock that
        // keepsRestoredValues reads them under. holdRestored and restoreUnplayed together let a
        // host's reselection of this program keep them.
        const juce::ScopedLock lock(bankLock);
        for (int row = 0; row < Velk::numParams; ++row)
            restoredValues[row] = rawValues[row]->load();
        holdRestored = true;
    }
    restoreUnplayed.store(true);
    return true;
}
