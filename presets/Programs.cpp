#include "core/PluginProcessor.h"
#include "presets/BankFormat.h"
#include "presets/Names.h"

#include <cmath>

namespace
{
void announceProgramChange(juce::AudioProcessor& processor)
{
    processor.updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
}
} // namespace

int VelkProcessor::getNumPrograms()
{
    const juce::ScopedLock lock(bankLock);
    return (int)bank.patches.size();
}

juce::String VelkProcessor::bankName() const
{
    const juce::ScopedLock lock(bankLock);
    return bank.name;
}

int VelkProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

// Hosts may select the program a project names again around restoring its
// state, as a musician's pick would. Such a selection, after a restore and
// before the next block, while the restored values still stand, is taken as
// the host's and keeps what the project saved. Once a block has played or a
// value has changed, picking the current program loads it again.
bool VelkProcessor::keepsRestoredValues(int index) const
{
    if (!holdRestored || !restoreUnplayed.load() || index != currentProgram.load())
        return false;
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& def = Velk::paramDef(row);
        if (std::abs(rawValues[row]->load() - restoredValues[row]) > 1e-5f * (def.maxValue - def.minValue))
            return false;
    }
    return true;
}

void VelkProcessor::setCurrentProgram(int index)
{
    // Copied under the lock into fixed storage: a host may change programs
    // from its audio thread, where nothing may allocate.
    float values[Velk::numParams];
    float trim;
    {
        const juce::ScopedLock lock(bankLock);
        if ((unsigned)index >= (unsigned)bank.patches.size() || keepsRestoredValues(index))
            return;
        const auto& patch = bank.patches[(size_t)index];
        trim = patch.trim;
        for (int row = 0; row < Velk::numParams; ++row)
            values[row] = Velk::patchValue(patch, row);
    }
    // While the values go in the audio side holds the old sound; it fades to
    // the new once they are all in.
    const Velk::ValuesGoingIn step(programSteps);
    currentProgram.store(index);
    currentTrim.store(trim);
    for (int row = 0; row < Velk::numParams; ++row)
        if (auto* parameter = parameters.getParameter(Velk::paramDef(row).id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(values[row]));
}

const juce::String VelkProcessor::getProgramName(int index)
{
    const juce::ScopedLock lock(bankLock);
    if ((unsigned)index >= (unsigned)bank.patches.size())
        return {};
    return bank.patches[(size_t)index].name;
}

void VelkProcessor::changeProgramName(int index, const juce::String& newName)
{
    {
        const juce::ScopedLock lock(bankLock);
        if ((unsigned)index >= (unsigned)bank.patches.size())
            return;
        bank.patches[(size_t)index].name = Velk::heldName(newName);
    }
    bankModified = true;
    bankEdited = true;
    announceProgramChange(*this);
}

void VelkProcessor::storeCurrent(const juce::String& name, float trim)
{
    const int index = currentProgram.load();
    {
        const juce::ScopedLock lock(bankLock);
        if ((unsigned)index >= (unsigned)bank.patches.size())
            return;

        auto& patch = bank.patches[(size_t)index];
        patch.values.resize(Velk::numParams);
        for (int row = 0; row < Velk::numParams; ++row)
            patch.values[(size_t)row] = rawValues[row]->load();
        patch.name = Velk::heldName(name);
        patch.trim = Velk::heldTrim(trim);
        currentTrim.store(patch.trim);
    }
    bankModified = true;
    bankEdited = true;
    announceProgramChange(*this);
}

void VelkProcessor::selectFactoryBank(int)
{
    {
        const juce::ScopedLock lock(bankLock);
        bank = Velk::factoryBanks().front();
        holdRestored = false;
    }
    bankIndex = 0;
    bankModified = false;
    bankEdited = false;
    setCurrentProgram(0);
    announceProgramChange(*this);
}
