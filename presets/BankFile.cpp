/*
 * Loads and saves the processor's bank as a whole file. A load reads at most maxBankFileBytes,
 * parses all of it, then swaps it in under bankLock and selects program 0. A save first copies the
 * live parameter values into the current program, then serialises the bank under the same lock and
 * writes it through a hidden temporary file.
 */
#include "core/PluginProcessor.h"
#include "presets/BankFormat.h"
#include "presets/Names.h"
#include "presets/SafeWrite.h"
#include "presets/Untrusted.h"

juce::String Velk::bankLoadMessage(const juce::File& file, const juce::String& reason)
{
    const auto name = "\"" + file.getFileName() + "\"";
    // A read failure gets its own sentence; any other reason, such as endsEarly for a.fxb, reads:
    // "a.fxb" is not a bank file: The bank ends early.
    if (reason == BankMessages::couldNotRead)
        return "Could not read " + name + ".";
    return name + " is not a bank file: " + reason;
}

bool VelkProcessor::loadBankFile(const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    if (!Velk::readWholeFile(file, Velk::maxBankFileBytes, data))
    {
        error = Velk::BankMessages::couldNotRead;
        return false;
    }

    // Parsed in full before anything of the processor changes.
    Velk::Bank loaded;
    // On failure readBank has already set error and left loaded alone, so the processor is
    // unchanged.
    if (!Velk::readBank(data.getData(), data.getSize(), file.getFileNameWithoutExtension(), loaded, error))
        return false;
    Velk::holdNames(loaded);

    {
        const juce::ScopedLock lock(bankLock);
        bank = std::move(loaded);
        holdRestored = false;
    }
    bankIndex = -1;
    bankModified = true;
    bankEdited = false;
    // Program 0 is chosen only after the swap, so it is taken from the new bank.
    setCurrentProgram(0);
    updateHostDisplay(juce::AudioProcessorListener::ChangeDetails().withProgramChanged(true));
    return true;
}

juce::Result VelkProcessor::saveBankFile(const juce::File& file)
{
    const int index = currentProgram.load();
    juce::MemoryBlock bytes;
    {
        const juce::ScopedLock lock(bankLock);
        // The unsigned cast turns a negative index such as -1 into a huge number, so one
        // comparison rejects both negative and past-the-end indexes; such a bank is written
        // without any live values.
        if ((unsigned)index < (unsigned)bank.patches.size())
        {
            auto& values = bank.patches[(size_t)index].values;
            // Resizing first gives a patch stored with fewer values a slot for every row.
            values.resize(Velk::numParams);
            for (int row = 0; row < Velk::numParams; ++row)
                values[(size_t)row] = rawValues[row]->load();
        }
        bytes = Velk::writeBank(bank, index);
    }
    auto written = Velk::writeThroughTemporary(file, juce::TemporaryFile::useHiddenFile, bytes);
    // The edited flag is cleared only when the write succeeds.
    if (written.wasOk())
        bankEdited = false;
    return written;
}
