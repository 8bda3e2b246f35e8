// Names from anywhere (renaming, storing, bank and patch files and their file
// names, host states) are stored as every writer can write them and every
// reader reads them: a project never becomes unreadable over one name.

#include "AudioChecks.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "presets/BankFormat.h"
#include "presets/Names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velk;

using AudioChecks::stateOf;

namespace
{
const juce::String replacement = juce::String::charToString(0xFFFD);

// Strings as the framework builds them from bytes it does not check (a file
// name, a host's text): they can hold surrogates and code points past U+10FFFF.
juce::String unchecked(const char* utf8)
{
    return juce::String::fromUTF8(utf8);
}

struct BadName
{
    const char* what;
    juce::String given, held;
};

const BadName badNames[] = {
    {"a lone high surrogate", unchecked("a\xED\xA0\x80z"), "a" + replacement + "z"},
    {"a lone low surrogate", unchecked("\xED\xBF\xBFz"), replacement + "z"},
    {"a code point past U+10FFFF", unchecked("a\xF4\x90\x80\x80z"), "a" + replacement + "z"},
    {"40 characters", juce::String::repeatedString("abcd", 10), juce::String::repeatedString("abcd", 8)},
    {"40 wide characters, one a surrogate",
     unchecked("\xD0\x96\xED\xA0\x80") + juce::String::repeatedString(unchecked("\xE2\x82\xAC"), 38),
     unchecked("\xD0\x96") + replacement + juce::String::repeatedString(unchecked("\xE2\x82\xAC"), 30)},
};

// A file in the folder whose name is given as the framework holds it, unchecked.
juce::File fileNamed(const juce::File& folder, const juce::String& name, const char* extension)
{
    return juce::File(folder.getFullPathName() + "/" + name + extension);
}

void writePatch(VelkProcessor& p, const juce::File& file, const juce::String* name)
{
    auto tree = p.savedParameterTree();
    if (name != nullptr)
        tree.setProperty("name", *name, nullptr);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
    tree.createXml()->writeTo(out);
}

void writeBankFile(const Bank& bank, const juce::File& file)
{
    const auto bytes = writeBank(bank, 0);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

// A state as a build that stored names unchecked wrote it: the framework
// writes such a character as a numeric reference that XML does not allow.
juce::MemoryBlock stateWith(VelkProcessor& from, const juce::String& bankName,
                            const juce::String& firstProgram)
{
    from.changeProgramName(0, "Renamed"); // so that the bank travels
    const auto state = stateOf(from);
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
    if (bankName.isNotEmpty())
        xml->setAttribute("bankName", bankName);
    if (firstProgram.isNotEmpty())
    {
        const auto data = xml->getStringAttribute("bankData");
        xml->setAttribute("bankData", firstProgram + data.fromFirstOccurrenceOf(",", true, false));
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}

struct Source
{
    const char* what;
    // Sets the name through this source into p.
    std::function<void(VelkProcessor& p, const juce::String& name, const juce::File& folder)> set;
    // The name as the source stored it.
    std::function<juce::String(VelkProcessor& p)> stored;
};

juce::String currentName(VelkProcessor& p)
{
    return p.getProgramName(p.getCurrentProgram());
}

const Source sources[] = {
    {"renaming",
     [](VelkProcessor& p, const juce::String& name, const juce::File&)
     { p.changeProgramName(p.getCurrentProgram(), name); },
     currentName},
    {"storing",
     [](VelkProcessor& p, const juce::String& name, const juce::File&) { p.storeCurrent(name, 2.0f); },
     currentName},
    {"a patch file's name",
     [](VelkProcessor& p, const juce::String& name, const juce::File& folder)
     {
         const auto file = folder.getChildFile("named.velkpatch");
         writePatch(p, file, &name);
         p.loadPatchFile(file);
     },
     currentName},
    {"a patch file's file name",
     [](VelkProcessor& p, const juce::String& name, const juce::File& folder)
     {
         const auto file = fileNamed(folder, name, ".velkpatch");
         writePatch(p, file, nullptr);
         p.loadPatchFile(file);
     },
     currentName},
    {"a bank file's file name",
     [](VelkProcessor& p, const juce::String& name, const juce::File& folder)
     {
         const auto file = fileNamed(folder, name, ".fxb");
         writeBankFile(factoryBanks().front(), file);
         juce::String error;
         EXPECT_TRUE(p.loadBankFile(file, error)) << error;
     },
     [](VelkProcessor& p) { return p.bankName(); }},
    {"a bank file's program name",
     [](VelkProcessor& p, const juce::String& name, const juce::File& folder)
     {
         auto bank = factoryBanks().front();
         bank.patches[0].name = name;
         const auto file = folder.getChildFile("names.fxb");
         writeBankFile(bank, file);
         juce::String error;
         EXPECT_TRUE(p.loadBankFile(file, error)) << error;
     },
     [](VelkProcessor& p) { return p.getProgramName(0); }},
    {"a host state's bank name",
     [](VelkProcessor& p, const juce::String& name, const juce::File&)
     {
         VelkProcessor from;
         const auto blob = stateWith(from, name, {});
         p.setStateInformation(blob.getData(), (int)blob.getSize());
     },
     [](VelkProcessor& p) { return p.bankName(); }},
    {"a host state's program name",
     [](VelkProcessor& p, const juce::String& name, const juce::File&)
     {
         VelkProcessor from;
         const auto blob = stateWith(from, {}, name);
         p.setStateInformation(blob.getData(), (int)blob.getSize());
     },
     [](VelkProcessor& p) { return p.getProgramName(0); }},
};

bool near(float a, float b)
{
    return std::abs(a - b) <= 1e-5f * (1.0f + std::abs(b));
}

void expectSameValues(VelkProcessor& read, VelkProcessor& written)
{
    for (int row = 0; row < numParams; ++row)
        EXPECT_TRUE(near(read.rawValues[row]->load(), written.rawValues[row]->load()))
            << paramDef(row).id << ": " << read.rawValues[row]->load() << " for "
            << written.rawValues[row]->load();
}
} // namespace

TEST(Names, TheRuleHoldsThirtyTwoCharactersThatUnicodeCanCarry)
{
    ASSERT_EQ(badNames[0].given[1], (juce::juce_wchar)0xD800) << "the framework keeps the surrogate";
    ASSERT_EQ(badNames[2].given[1], (juce::juce_wchar)0x110000);
    for (const auto& bad : badNames)
        EXPECT_EQ(heldName(bad.given), bad.held) << bad.what;
    const auto pairs = juce::String::repeatedString(unchecked("\xF0\x9F\x8E\xB9"), 40);
    EXPECT_EQ(heldName(pairs), pairs.substring(0, 32)) << "characters past U+FFFF are kept, and count one";
    const auto notForXml = "Tab\tand\nlines\r\x01" + unchecked("\xEF\xBF\xBE\xEF\xBF\xBF");
    EXPECT_EQ(heldName(notForXml), notForXml) << "the readers take what XML cannot carry as U+FFFD";
    EXPECT_EQ(heldName(""), "");
}

// Every source stores the name by the rule, and the project then reloads with
// all its values and names: from its state and from a patch file.
TEST(Names, EverySourceStoresTheRuleAndTheProjectReloads)
{
    for (const auto& source : sources)
        for (const auto& bad : badNames)
        {
            SCOPED_TRACE(juce::String(source.what) + ", " + bad.what);
            TempFolder temp("velk_names");
            VelkProcessor p;
            p.setCurrentProgram(7);
            source.set(p, bad.given, temp.folder);
            EXPECT_EQ(source.stored(p), bad.held);

            VelkProcessor fromState;
            const auto blob = stateOf(p);
            fromState.setStateInformation(blob.getData(), (int)blob.getSize());
            EXPECT_EQ(source.stored(fromState), bad.held);
            EXPECT_EQ(fromState.bankName(), p.bankName());
            ASSERT_EQ(fromState.getNumPrograms(), p.getNumPrograms());
            EXPECT_EQ(fromState.getCurrentProgram(), p.getCurrentProgram());
            for (int i = 0; i < p.getNumPrograms(); ++i)
                ASSERT_EQ(fromState.getProgramName(i), p.getProgramName(i)) << i;
            for (int row = 0; row < numParams; ++row)
                ASSERT_TRUE(near(fromState.bank.patches[0].values[(size_t)row],
                                 p.bank.patches[0].values[(size_t)row]))
                    << row;
            expectSameValues(fromState, p);

            const auto patch = temp.folder.getChildFile("saved.velkpatch");
            p.savePatchFile(patch);
            VelkProcessor fromPatch;
            fromPatch.loadPatchFile(patch);
            EXPECT_EQ(currentName(fromPatch), currentName(p));
            expectSameValues(fromPatch, p);
        }
}

// A patch file in UTF-16 may hold a lone surrogate unit: it is read as U+FFFD,
// and the file's values still load.
TEST(Names, AUtf16PatchFileWithALoneSurrogateLoads)
{
    TempFolder temp("velk_names");
    const juce::String before = "<Velk name=\"a", after = "z\"><PARAM id=\"p00000001\" value=\"3\"/></Velk>";
    juce::MemoryOutputStream bytes;
    bytes.writeByte((char)0xFF);
    bytes.writeByte((char)0xFE);
    auto units = [&bytes](const juce::String& text)
    {
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            bytes.writeShort((short)p.getAndAdvance());
    };
    units(before);
    bytes.writeShort((short)0xD800);
    units(after);
    const auto file = temp.folder.getChildFile("wide.velkpatch");
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getDataSize()));

    VelkProcessor p;
    p.loadPatchFile(file);
    EXPECT_EQ(currentName(p), "a" + replacement + "z");
    EXPECT_EQ(p.parameters.getRawParameterValue("p00000001")->load(), 3.0f);
}

// A name with characters that XML cannot carry: the framework writes them as
// references, which the readers take as U+FFFD, and the project reloads with
// all its values.
TEST(Names, CharactersXmlCannotCarryStillReload)
{
    TempFolder temp("velk_names");
    VelkProcessor p;
    p.setCurrentProgram(9);
    p.changeProgramName(9, "a\x01" + unchecked("\xEF\xBF\xBEz\xEF\xBF\xBF"));
    const auto expected = "a" + replacement + replacement + "z" + replacement;

    VelkProcessor fromState;
    const auto blob = stateOf(p);
    fromState.setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(fromState.getProgramName(9), expected);
    EXPECT_EQ(fromState.getCurrentProgram(), 9);
    expectSameValues(fromState, p);

    const auto patch = temp.folder.getChildFile("saved.velkpatch");
    p.savePatchFile(patch);
    VelkProcessor fromPatch;
    fromPatch.loadPatchFile(patch);
    EXPECT_EQ(currentName(fromPatch), expected);
    expectSameValues(fromPatch, p);
}
