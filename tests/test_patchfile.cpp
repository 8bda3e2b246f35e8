/*
 * Checks how the processor saves and loads single-program patch files. savePatchFile writes an XML
 * root that carries the program name and one PARAM child per parameter. loadPatchFile reads such a
 * file back into the live parameter values and the current program's name, without storing
 * anything into the bank. The fixture supplies a folder, a processor and helpers that write text
 * files and read live values, while patchText and param build file texts by hand so cases can vary
 * the root tag, the name attribute and each PARAM. Refused or unreadable files are compared
 * against a ProcessorSnapshot taken beforehand to show nothing changed.
 */
#include "FileFixture.h"
#include "FxbBuilder.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace Velk;

namespace
{
struct PatchFileTest : FileFixture
{
};

// Builds a whole file: the XML declaration, then the root tag (Velk unless given) with
// rootAttributes pasted in verbatim, so callers include the leading space. The children and the
// closing tag follow. For example patchText(" name=\"A\"", "") ends in <Velk name="A"></Velk>.
juce::String patchText(const juce::String& rootAttributes, const juce::String& children,
                       const juce::String& root = "Velk")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + rootAttributes + ">" + children + "</" +
           root + ">\n";
}

// The value goes in unescaped, so cases can feed malformed numbers or an empty string.
juce::String param(const char* id, const juce::String& value)
{
    return "<PARAM id=\"" + juce::String(id) + "\" value=\"" + value + "\"/>";
}
} // namespace

TEST_F(PatchFileTest, SavedFileHoldsTheTreeAndTheProgramName)
{
    const auto target = folder.getChildFile("Astro.velkpatch");
    processor.savePatchFile(target);

    const auto xml = juce::parseXML(target);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Velk");
    // Nothing was selected or renamed, so this is program 0's name.
    EXPECT_EQ(xml->getStringAttribute("name"), "AstroFloot");
    EXPECT_EQ(xml->getNumChildElements(), numParams);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ(child->getTagName(), "PARAM");
        EXPECT_TRUE(child->hasAttribute("id"));
        EXPECT_TRUE(child->hasAttribute("value"));
    }
    EXPECT_TRUE(target.loadFileAsString().startsWith("<?xml"));
    // The saved text uses CRLF line ends.
    EXPECT_TRUE(target.loadFileAsString().contains("\r\n"));
    // A non-recursive count of one shows the save leaves nothing else in the folder, such as a
    // temporary file.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F(PatchFileTest, RoundTripIntoASecondProcessor)
{
    set(processor, ids()[Role::volume], 8.25f);
    set(processor, ids()[Role::lfoWave], 4.0f);
    set(processor, ids()[Role::detune], 12.5f);
    processor.changeProgramName(0, "Shared Sound");
    const auto target = folder.getChildFile("Shared.velkpatch");
    processor.savePatchFile(target);

    VelkProcessor other;
    // Program 6 is selected on the receiver to show that the load renames the current program, not
    // program 0.
    other.setCurrentProgram(6);
    // A copy of the stored values, so the last check can show that the load wrote only the live
    // parameters.
    const auto storedValues = other.bank.patches[6].values;
    // Cleared so that the check below proves the load itself sets the flag.
    other.bankModified = false;
    other.loadPatchFile(target);
    for (int row = 0; row < numParams; ++row)
        EXPECT_NEAR(other.rawValues[row]->load(), processor.rawValues[row]->load(), 1e-5f)
            << paramDef(row).name;
    // An exact match on the wave value, tighter than the 1e-5 tolerance of the loop above.
    EXPECT_EQ(other.rawValues[ids()[Role::lfoWave]]->load(), 4.0f);
    EXPECT_EQ(other.getProgramName(6), "Shared Sound");
    // The program name changed, so the bank counts as modified even though its values were not
    // stored.
    EXPECT_TRUE(other.bankModified);
    EXPECT_EQ(other.bank.patches[6].values, storedValues) << "loading does not store";
}

TEST_F(PatchFileTest, RootNameIgnoresLetterCaseAndOtherRootsChangeNothing)
{
    const int volume = ids()[Role::volume];
    processor.loadPatchFile(
        write("lower.velkpatch", patchText(" name=\"Low\"", param("p0000659E", "6.5"), "velk")));
    // The root tag matches regardless of letter case, so "velk" loads; the checks show p0000659E
    // reaches the volume row.
    EXPECT_NEAR(live(volume), 6.5f, 1e-5f);
    EXPECT_EQ(processor.getProgramName(0), "Low");

    const ProcessorSnapshot before(processor);
    processor.loadPatchFile(
        write("other.velkpatch", patchText(" name=\"Other\"", param("p0000659E", "1"), "Vlek")));
    // "Vlek" is a different tag, not a case variant, so the whole file is ignored.
    EXPECT_TRUE(ProcessorSnapshot(processor) == before);
}

TEST_F(PatchFileTest, OneChildSetsOneParameter)
{
    const int lfoWave = ids()[Role::lfoWave];
    std::vector<float> before;
    for (int row = 0; row < numParams; ++row)
        before.push_back(live(row));

    // Only one PARAM is present, so every other parameter must keep its live value; a patch file
    // need not list all parameters.
    processor.loadPatchFile(write("Wave.velkpatch", patchText(" name=\"Wave\"", param("p00000001", "3"))));
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ(live(row), row == lfoWave ? 3.0f : before[(size_t)row]) << paramDef(row).name;
    EXPECT_EQ(processor.getProgramName(0), "Wave");
}

TEST_F(PatchFileTest, ValuesFromTheFile)
{
    const int volume = ids()[Role::volume];
    const float fallback = paramDef(volume).defaultValue;
    struct Case
    {
        juce::String value;
        float expected;
    };
    // Out-of-range numbers clamp to volume's range (99 gives 10, -4 gives 0). Text that does not
    // start with a number, and an empty string, read as 0. A leading number is kept and trailing
    // text dropped ("  7.25xyz" gives 7.25). NaN, infinities and exponents too large for a float
    // fall back to the default, while a hugely negative exponent gives 0.
    const Case cases[] = {
        {"99", 10.0f},       {"-4", 0.0f},         {"2.5e0", 2.5f},         {"abc", 0.0f},
        {"", 0.0f},          {"nan", fallback},    {"-inf", fallback},      {"1e99999999999", fallback},
        {"1e300", fallback}, {"  7.25xyz", 7.25f}, {"1e-99999999999", 0.0f}};
    for (const auto& c : cases)
    {
        set(processor, volume, 5.0f);
        processor.loadPatchFile(write("v.velkpatch", patchText("", param("p0000659E", c.value))));
        EXPECT_NEAR(live(volume), c.expected, 1e-5f) << c.value;
    }
    // A child without "value" counts as none: the live value stays, or a later
    // child with a value sets it.
    set(processor, volume, 5.0f);
    processor.loadPatchFile(write("v.velkpatch", patchText("", "<PARAM id=\"p0000659E\"/>")));
    EXPECT_EQ(live(volume), 5.0f);
    processor.loadPatchFile(
        write("v.velkpatch", patchText("", "<PARAM id=\"p0000659E\"/>" + param("p0000659E", "3"))));
    EXPECT_EQ(live(volume), 3.0f);
}

TEST_F(PatchFileTest, NameFromTheFileOrItsAttribute)
{
    const auto wave = param("p00000001", "3");
    // With no name attribute, the file name without its extension becomes the program name.
    processor.loadPatchFile(write("Warm Pad.velkpatch", patchText("", wave)));
    EXPECT_EQ(processor.getProgramName(0), "Warm Pad");

    // An empty name attribute still takes precedence over the file name.
    processor.loadPatchFile(write("Warm Pad.velkpatch", patchText(" name=\"\"", wave)));
    EXPECT_EQ(processor.getProgramName(0), "");

    // A 40-character name is cut to its first 32.
    processor.loadPatchFile(
        write("x.velkpatch", patchText(" name=\"" + juce::String::repeatedString("n", 40) + "\"", wave)));
    EXPECT_EQ(processor.getProgramName(0), juce::String::repeatedString("n", 32));
}

TEST_F(PatchFileTest, AFileWithNoKnownValueIsRefusedAndChangesNothing)
{
    const int volume = ids()[Role::volume];
    // The exact refusal text, quoting the file name as given.
    const auto refusal = [](const char* file)
    {
        return "\"" + juce::String(file) +
               "\" is not a patch file: It holds no value of any of Velk's parameters.";
    };
    struct Case
    {
        const char* what;
        const char* file;
        juce::String text;
        bool loads;
    };
    // Refused cases cover no children, only unknown ids (one of them empty), known ids whose value
    // attribute is missing or misspelt, and an id differing only in letter case, so ids match
    // exactly, unlike the root tag. A wrong-case root with no children is refused too. A single
    // known value among unknown ones is enough to load.
    const Case cases[] = {
        {"no values", "None.velkpatch", patchText(" name=\"None\"", ""), false},
        {"unknown ids only", "Unknown.velkpatch",
         patchText(" name=\"Unknown\"", param("nothing", "1") + param("p0000659F", "2") + param("", "3")),
         false},
        {"known ids without values", "Bare.velkpatch",
         patchText(" name=\"Bare\"", "<PARAM id=\"p0000659E\"/><PARAM id=\"p00000001\" val=\"3\"/>"), false},
        {"an id in other letters", "Case.velkpatch", patchText(" name=\"Case\"", param("P0000659E", "3")),
         false},
        {"wrong-case root with nothing", "Empty.velkpatch", patchText(" name=\"Empty\"", "", "VELK"), false},
        {"one known value among unknown ones", "One.velkpatch",
         patchText(" name=\"One\"", param("nothing", "1") + param("p0000659E", "7.5") + param("x", "2")),
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh processor per case, on program 3 with the flag cleared, so every case starts
        // from the same state.
        VelkProcessor p;
        p.setCurrentProgram(3);
        p.bankModified = false;
        const ProcessorSnapshot before(p);
        const auto oldName = p.getProgramName(3);
        const auto result = p.loadPatchFile(write(c.file, c.text));
        if (!c.loads)
        {
            EXPECT_EQ(result.getErrorMessage(), refusal(c.file));
            EXPECT_EQ(p.getProgramName(3), oldName);
            EXPECT_FALSE(p.bankModified);
            EXPECT_TRUE(ProcessorSnapshot(p) == before);
            continue;
        }
        EXPECT_TRUE(result.wasOk());
        EXPECT_EQ(p.getProgramName(3), "One");
        EXPECT_TRUE(p.bankModified);
        // Unknown ids are skipped and only the one known row changes.
        for (int row = 0; row < numParams; ++row)
            EXPECT_EQ(p.rawValues[row]->load(), row == volume ? 7.5f : before.live[(size_t)row])
                << paramDef(row).name;
    }
}

TEST_F(PatchFileTest, UnreadableFilesChangeNothing)
{
    // 100000 unclosed nested elements.
    const juce::String deep = juce::String::repeatedString("<a>", 100000);
    // The cases are an empty file, non-XML text, an unclosed root, a DTD entity, an undefined
    // entity, a bare ampersand, deep nesting, a mismatched closing tag, a processing instruction
    // amid content, and an oversized base64 attribute; each must leave the snapshot unchanged.
    const juce::String cases[] = {
        "",
        "not xml at all",
        "<Velk name=\"x\"><PARAM id=\"p0000659E\" value=\"1\"/>",
        "<?xml version=\"1.0\"?><!DOCTYPE Velk [<!ENTITY e \"1\">]><Velk name=\"&e;\"/>",
        "<Velk name=\"&unknown;\"/>",
        "<Velk name=\"a & b\"/>",
        "<Velk>" + deep + "</Velk>",
        "<Velk name=\"x\"></Other>",
        "<Velk name=\"x\">\n  <?pi?>RAM id=\"p0000659E\"/>\n</Velk>", // found by fuzzing: hung the reader
        "<Velk name=\"x\" base64:big=\"2000000000.AAAA\"/>",
    };
    const ProcessorSnapshot before(processor);
    for (const auto& text : cases)
    {
        processor.loadPatchFile(write("bad.velkpatch", text));
        EXPECT_TRUE(ProcessorSnapshot(processor) == before) << text.substring(0, 80);
    }
    // A missing file and a directory are also loaded without effect.
    processor.loadPatchFile(folder.getChildFile("missing.velkpatch"));
    processor.loadPatchFile(folder);
    EXPECT_TRUE(ProcessorSnapshot(processor) == before);
}

TEST_F(PatchFileTest, Utf16FileWithByteOrderMarkLoads)
{
    const auto text = patchText(" name=\"Sixteen\"", param("p0000659E", "3"));
    auto f = folder.getChildFile("Wide.velkpatch");
    {
        juce::FileOutputStream out(f);
        // FF FE is the little-endian UTF-16 byte order mark; each ASCII character of the text then
        // follows as one 16-bit unit.
        out.writeByte((char)0xFF);
        out.writeByte((char)0xFE);
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            out.writeShort((short)p.getAndAdvance());
    }
    processor.loadPatchFile(f);
    EXPECT_EQ(processor.getProgramName(0), "Sixteen");
    EXPECT_NEAR(live(ids()[Role::volume]), 3.0f, 1e-5f);
}

TEST_F(PatchFileTest, FailedSaveLeavesNoFile)
{
    // The parent folder does not exist, so the save must fail.
    const auto target = folder.getChildFile("missing").getChildFile("P.velkpatch");
    processor.savePatchFile(target);
    EXPECT_FALSE(target.exists());
    // The recursive search shows the failed save created neither the folder nor any partial file.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*").size(), 0);
}

// Found by fuzzing: invalid UTF-8 reached the framework's strings, whose size
// and copy steps then disagreed (a heap overflow).
TEST_F(PatchFileTest, InvalidUtf8BecomesReplacementCharacters)
{
    const char bytes[] = "<?xml version=\"1.0\"?>\n<Velk name=\"A\xEA"
                         "B\xC0\x80"
                         "C\xFF\"><PARAM id=\"p0000659E\" value=\"4\"/></Velk>\n";
    auto f = folder.getChildFile("Bytes.velkpatch");
    f.replaceWithData(bytes, sizeof(bytes) - 1);
    processor.loadPatchFile(f);
    // Each invalid byte becomes its own U+FFFD (bytes EF BF BD), so the pair after B gives two;
    // the rest of the file still loads.
    EXPECT_EQ(processor.getProgramName(0), juce::String(juce::CharPointer_UTF8("A\xEF\xBF\xBD"
                                                                               "B\xEF\xBF\xBD\xEF\xBF\xBD"
                                                                               "C\xEF\xBF\xBD")));
    EXPECT_NEAR(live(ids()[Role::volume]), 4.0f, 1e-5f);
}
