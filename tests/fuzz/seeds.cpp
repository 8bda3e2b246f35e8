// Writes the seed corpus of one fuzzer with the program's own writers:
//   velk_fuzz_seeds bank|patch|state <folder>

#include "FxbBuilder.h"

#include "core/PluginProcessor.h"
#include "presets/BankFormat.h"

#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
// Writes the bytes to a file of that name in folder, replacing any file already there.
void save(const juce::File& folder, const char* name, const void* data, size_t size)
{
    folder.getChildFile(name).replaceWithData(data, size);
}

void save(const juce::File& folder, const char* name, const juce::MemoryBlock& data)
{
    save(folder, name, data.getData(), data.getSize());
}

// A small bank with names that use the long form, a surrogate pair and a
// comma, values out of range and a trim.
Velk::Bank smallBank()
{
    // Patches 0, 40 and 80 of the first factory bank are copied, so that bank needs at least 81
    // patches.
    const auto& builtIn = Velk::factoryBanks().front();
    Velk::Bank bank;
    bank.name = "Seed";
    for (int i = 0; i < 3; ++i)
        bank.patches.push_back(builtIn.patches[(size_t)i * 40]);
    // Five characters repeated 60 times give a 300-character name.
    bank.patches[0].name = juce::String::repeatedString("Long ", 60);
    bank.patches[1].name = juce::String(juce::CharPointer_UTF8("Keys \xF0\x9F\x8E\xB9, bright"));
    bank.patches[2].values[74] = 80.0f;
    bank.patches[2].values[0] = 12.0f;
    bank.patches[2].trim = 0.5f;
    return bank;
}

void bankSeeds(const juce::File& folder)
{
    // The full first factory bank, a bank with no patches, and the small bank. The small bank is
    // written with 1 as writeBank's second argument and the others with 0.
    save(folder, "builtin.fxb", Velk::writeBank(Velk::factoryBanks().front(), 0));
    save(folder, "empty.fxb", Velk::writeBank(Velk::Bank{}, 0));
    const auto small = Velk::writeBank(smallBank(), 1);
    save(folder, "small.fxb", small);
    // The older instrument's layout: the same chunk without the extras block.
    const auto* b = static_cast<const juce::uint8*>(small.getData());
    // Reads the four bytes at offsets 156 to 159 as one big-endian count. The file is then cut to
    // the first 160 bytes plus that many, and everything after is dropped.
    const size_t chunk = ((size_t)b[156] << 24) | ((size_t)b[157] << 16) | ((size_t)b[158] << 8) | b[159];
    save(folder, "old.fxb", small.getData(), 160 + chunk);
}

void patchSeeds(const juce::File& folder)
{
    VelkProcessor p;
    p.savePatchFile(folder.getChildFile("default.velkpatch"));
    // Program 101 gets a name with an ampersand, double quotes and angle brackets, all characters
    // that XML must escape.
    p.setCurrentProgram(101);
    p.changeProgramName(101, "Soft & \"quoted\" <saw>");
    p.savePatchFile(folder.getChildFile("named.velkpatch"));
    // A hand-written file with one PARAM element and nothing else.
    folder.getChildFile("one.velkpatch")
        .replaceWithText("<?xml version=\"1.0\"?>\n<velk><PARAM id=\"p00000001\" value=\"3\"/></velk>\n");
}

void stateSeeds(const juce::File& folder)
{
    VelkProcessor p;
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    save(folder, "new.state", blob);

    // A state holding the small bank, with an index of -1, the modified flag set, program 2
    // current and the classic view on.
    p.bank = smallBank();
    p.bankIndex = -1;
    p.bankModified = true;
    p.setCurrentProgram(2);
    p.classicView = true;
    p.getStateInformation(blob);
    save(folder, "bank.state", blob);
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means a wrong argument count or an unknown kind, and 1 means the folder could
    // not be created.
    if (argc != 3)
        return 2;
    juce::ScopedJuceInitialiser_GUI juce;
    // The folder name is taken relative to the current working directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
    if (!folder.createDirectory())
        return 1;
    if (std::strcmp(argv[1], "bank") == 0)
        bankSeeds(folder);
    else if (std::strcmp(argv[1], "patch") == 0)
        patchSeeds(folder);
    else if (std::strcmp(argv[1], "state") == 0)
        stateSeeds(folder);
    else
        return 2;
    return 0;
}
