/*
 * Checks the processor's host state blob: a "VC2!" tag, a length and XML text with a Velk root
 * carrying program, bank index, trim and view, plus the bank's name, program lines and trims once
 * the bank has been edited or came from a file. Small helpers turn blobs into XML and back, so
 * each test can change one attribute or child, restore into another processor and check what that
 * processor does with it. Malformed or hostile blobs must leave a processor exactly as it was. The
 * free readers readNumber, readInteger and parseUntrustedXml are compared with the framework's
 * number parser and with the element and attribute limits.
 */
#include "AudioChecks.h"
#include "FileFixture.h"
#include "FxbBuilder.h"

#include "core/PluginProcessor.h"
#include "presets/StateText.h"
#include "presets/Untrusted.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Velk;

using AudioChecks::stateOf;

namespace
{
// Returns null when the blob is not a readable state, as getXmlFromBinary does.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int)blob.getSize());
}

juce::MemoryBlock blobOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    // Writes the same tagged, length-prefixed form that the processor's own blobs have.
    juce::AudioProcessor::copyXmlToBinary(xml, blob);
    return blob;
}

void restore(VelkProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation(blob.getData(), (int)blob.getSize());
}

// The blob of `from` with one root attribute changed (or removed when empty).
juce::MemoryBlock withAttribute(VelkProcessor& from, const char* name, const juce::String& value)
{
    auto xml = xmlOf(stateOf(from));
    // An empty value removes the attribute, so the empty-string cases in RestoredAttributes test a
    // missing attribute rather than an empty one.
    if (value.isEmpty())
        xml->removeAttribute(name);
    else
        xml->setAttribute(name, value);
    return blobOf(*xml);
}

// A processor whose current bank came from a file of two programs.
void loadFileBank(VelkProcessor& p, const juce::File& folder)
{
    // Builds two programs, "One" and "Two", with every value at its row's default. The bank is
    // then loaded under the file's name, "Filed".
    auto b = FxbBuilder::bank({u"One", u"Two"}, [](int row, int) { return paramDefs[row].defaultValue; });
    juce::String error;
    // A fatal assertion inside a void helper returns only from the helper, so the calling test
    // carries on after a failed load.
    ASSERT_TRUE(p.loadBankFile(b.writeTo(folder.getChildFile("Filed.fxb")), error)) << error;
}

struct HostStateTest : FileFixture
{
};
} // namespace

TEST_F(HostStateTest, NewProcessorBlobCarriesNoBank)
{
    const auto blob = stateOf(processor);
    // The blob must be longer than its 8-byte header of tag and length.
    ASSERT_GT(blob.getSize(), 8u);
    EXPECT_EQ(std::memcmp(blob.getData(), "VC2!", 4), 0);
    const auto xml = xmlOf(blob);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Velk");
    EXPECT_EQ(xml->getIntAttribute("program", -1), 0);
    EXPECT_EQ(xml->getIntAttribute("bank", -1), 0);
    EXPECT_NEAR(xml->getDoubleAttribute("trim"), 3.59, 1e-6);
    EXPECT_EQ(xml->getStringAttribute("view"), "modern");
    // An untouched built-in bank is saved by its index alone, with no name, data or trims.
    EXPECT_FALSE(xml->hasAttribute("bankName"));
    EXPECT_FALSE(xml->hasAttribute("bankData"));
    EXPECT_FALSE(xml->hasAttribute("bankTrims"));

    VelkProcessor other;
    // Restoring into a processor that holds a file bank shows that a blob without bank data
    // switches back to built-in bank 0 rather than keeping the file bank.
    loadFileBank(other, folder);
    restore(other, blob);
    EXPECT_EQ(other.bank.name, "Velk (built in)");
    EXPECT_EQ(other.getNumPrograms(), 128);
    EXPECT_EQ(other.bankIndex, 0);
    EXPECT_FALSE(other.bankModified);
    EXPECT_EQ(other.getCurrentProgram(), 0);
    EXPECT_NEAR(other.currentTrim.load(), 3.59f, 1e-6f);
}

TEST_F(HostStateTest, RenamedBuiltInBankTravels)
{
    // Commas separate fields in bankData, so the comma in the name comes back as a space, giving
    // the two spaces expected below.
    processor.changeProgramName(4, "Renamed, with comma");
    const auto xml = xmlOf(stateOf(processor));
    EXPECT_EQ(xml->getStringAttribute("bankName"), "Velk (built in)");
    const auto data = xml->getStringAttribute("bankData");
    // bankData has one line per program, each ended by a newline, giving 128 lines. bankTrims has
    // 128 comma-separated tokens.
    EXPECT_TRUE(data.endsWith("\n"));
    EXPECT_EQ(juce::StringArray::fromLines(data.trimEnd()).size(), 128);
    EXPECT_EQ(juce::StringArray::fromTokens(xml->getStringAttribute("bankTrims"), ",", "").size(), 128);

    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_EQ(other.getProgramName(4), "Renamed  with comma");
    // A bank rebuilt from bank data counts as modified, even though its index stays 0.
    EXPECT_TRUE(other.bankModified);
    EXPECT_EQ(other.bankIndex, 0);
    EXPECT_EQ(other.getNumPrograms(), 128);
    EXPECT_NEAR(other.bank.patches[0].trim, 3.59f, 1e-6f);
}

TEST_F(HostStateTest, LineBreaksInNamesDoNotSplitPrograms)
{
    // \n and \r each become one space, so \r\n becomes two. The program stays on one line and the
    // programs after it stay in place.
    processor.changeProgramName(1, "Two\nLines\r\nHere\rToo");
    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_EQ(other.getNumPrograms(), 128);
    EXPECT_EQ(other.getProgramName(1), "Two Lines  Here Too");
    EXPECT_EQ(other.getProgramName(2), processor.getProgramName(2));
}

TEST_F(HostStateTest, FileBankTravelsWithItsName)
{
    loadFileBank(processor, folder);
    const auto xml = xmlOf(stateOf(processor));
    EXPECT_EQ(xml->getStringAttribute("bankName"), "Filed");
    // A file bank is saved with index -1 and its own name.
    EXPECT_EQ(xml->getIntAttribute("bank"), -1);

    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_EQ(other.bank.name, "Filed");
    EXPECT_EQ(other.bankIndex, -1);
    EXPECT_TRUE(other.bankModified);
    EXPECT_EQ(other.getNumPrograms(), 2);
    EXPECT_EQ(other.getProgramName(1), "Two");
}

TEST_F(HostStateTest, ValuesRoundToFiveDecimalsAndTrimsToFour)
{
    const int vibrato = ids()[Role::vibratoAmount];
    processor.storeCurrent("Stored", 2.34567f);
    // Written straight into patch 0, so the saved text rounds it: 0.018868 becomes 0.01887 at five
    // decimals. The trim 2.34567 becomes 2.3457 at four decimals.
    processor.bank.patches[0].values[(size_t)vibrato] = 0.018868f;
    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_FLOAT_EQ(other.bank.patches[0].values[(size_t)vibrato], 0.01887f);
    EXPECT_FLOAT_EQ(other.bank.patches[0].trim, 2.3457f);
    EXPECT_FLOAT_EQ(other.currentTrim.load(), 2.34567f) << "the current trim keeps its precision";
}

TEST_F(HostStateTest, RestoredAttributes)
{
    struct Case
    {
        const char* attribute;
        juce::String value;
        std::function<void(VelkProcessor&)> check;
    };
    // Each case changes one attribute of a source on program 3. Programs clamp into 0 to 127, and
    // a missing program gives 0, not the source's 3. The view is classic only for the exact
    // lower-case "classic". The trim clamps to 0.01 to 100, and non-finite, overflowing or missing
    // trims give 1.0.
    const Case cases[] = {
        {"program", "200", [](VelkProcessor& p) { EXPECT_EQ(p.getCurrentProgram(), 127); }},
        {"program", "-5", [](VelkProcessor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"program", "99999999999", [](VelkProcessor& p) { EXPECT_EQ(p.getCurrentProgram(), 127); }},
        {"program", "-2147483648", [](VelkProcessor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"program", "", [](VelkProcessor& p) { EXPECT_EQ(p.getCurrentProgram(), 0); }},
        {"view", "classic", [](VelkProcessor& p) { EXPECT_TRUE(p.classicView.load()); }},
        {"view", "Classic", [](VelkProcessor& p) { EXPECT_FALSE(p.classicView.load()); }},
        {"view", "", [](VelkProcessor& p) { EXPECT_FALSE(p.classicView.load()); }},
        {"trim", "0", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 0.01f); }},
        {"trim", "250", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 100.0f); }},
        {"trim", "nan", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 1.0f); }},
        {"trim", "-inf", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 1.0f); }},
        {"trim", "1e99999999999", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 1.0f); }},
        {"trim", "", [](VelkProcessor& p) { EXPECT_EQ(p.currentTrim.load(), 1.0f); }},
    };
    for (const auto& c : cases)
    {
        VelkProcessor source;
        source.setCurrentProgram(3);
        VelkProcessor target;
        restore(target, withAttribute(source, c.attribute, c.value));
        SCOPED_TRACE(juce::String(c.attribute) + "=" + c.value);
        c.check(target);
    }
}

TEST_F(HostStateTest, BankTrimsAreLimited)
{
    processor.changeProgramName(0, "Marked");
    auto xml = xmlOf(stateOf(processor));
    // Eight tokens for a bank of more patches. "0" gives 0.01 and "250" gives 100. The empty
    // token, nan, inf and 1e999 each give 1.0. "abc" reads as zero and rises to 0.01, and 2.5 is
    // kept. The ninth patch has no token and gets 1.0.
    xml->setAttribute("bankTrims", "0,250,,nan,inf,1e999,abc,2.5");
    VelkProcessor other;
    restore(other, blobOf(*xml));
    const float expected[] = {0.01f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.01f, 2.5f, 1.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(other.bank.patches[(size_t)i].trim, expected[i]) << i;
}

TEST_F(HostStateTest, BankDataFromOutside)
{
    processor.changeProgramName(0, "Marked");
    auto xml = xmlOf(stateOf(processor));
    const int row0 = 0;
    // Lines split on \r\n, \n or \r, and the blank line is dropped, leaving three programs. In
    // "Short,1,,2" the empty field reads as 0 and rows from 3 on take their defaults. ",nan,inf"
    // gives an empty name and defaults for both non-finite values.
    xml->setAttribute("bankData",
                      "Short,1,,2\r\n\n,nan,inf\rLong" + juce::String::repeatedString(",3", 100) + "\n");
    // With an empty bankTrims, every patch's trim falls back to 1.0, as the final loop checks.
    xml->setAttribute("bankTrims", "");
    VelkProcessor other;
    restore(other, blobOf(*xml));
    ASSERT_EQ(other.getNumPrograms(), 3);
    EXPECT_EQ(other.getProgramName(0), "Short");
    EXPECT_EQ(other.bank.patches[0].values[0], 1.0f);
    EXPECT_EQ(other.bank.patches[0].values[1], 0.0f);
    EXPECT_EQ(other.bank.patches[0].values[2], 2.0f);
    for (int row = 3; row < numParams; ++row)
        EXPECT_EQ(other.bank.patches[0].values[(size_t)row], paramDef(row).defaultValue);
    EXPECT_EQ(other.getProgramName(1), "");
    EXPECT_EQ(other.bank.patches[1].values[(size_t)row0], paramDef(0).defaultValue);
    EXPECT_EQ(other.bank.patches[1].values[1], paramDef(1).defaultValue);
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ(other.bank.patches[2].values[(size_t)row], 3.0f);
    for (const auto& patch : other.bank.patches)
        EXPECT_EQ(patch.trim, 1.0f);
}

TEST_F(HostStateTest, BlobWithoutBankData)
{
    loadFileBank(processor, folder);
    VelkProcessor fresh;
    // Restores a fresh processor's blob, which has no bank data, into the processor holding the
    // file bank.
    restore(processor, stateOf(fresh));
    EXPECT_EQ(processor.bank.name, "Velk (built in)");
    EXPECT_FALSE(processor.bankModified);
    EXPECT_EQ(processor.bankIndex, 0);

    VelkProcessor other;
    loadFileBank(other, folder);
    // With index -1 and no bank data, the file bank stays but is marked modified.
    restore(other, withAttribute(fresh, "bank", "-1"));
    EXPECT_EQ(other.bank.name, "Filed");
    EXPECT_TRUE(other.bankModified);
    EXPECT_EQ(other.bankIndex, -1);
}

TEST_F(HostStateTest, BankTextWithoutProgramsKeepsTheBankButTakesTheIndex)
{
    processor.changeProgramName(0, "Marked");
    auto xml = xmlOf(stateOf(processor));
    // Bank text made only of line breaks holds no programs, so the loaded bank is kept, yet the
    // index 7 is still taken from the blob.
    xml->setAttribute("bankData", "\n\r\n");
    xml->setAttribute("bank", "7");
    VelkProcessor other;
    loadFileBank(other, folder);
    restore(other, blobOf(*xml));
    EXPECT_EQ(other.bank.name, "Filed");
    EXPECT_EQ(other.bankIndex, 7);
}

TEST_F(HostStateTest, LiveValuesComeFromTheTree)
{
    const int volume = ids()[Role::volume];
    set(processor, volume, 9.5f);
    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_NEAR(other.rawValues[volume]->load(), 9.5f, 1e-5f);
    // The live value is restored from the parameter tree, while patch 0 keeps its stored value.
    EXPECT_NE(other.bank.patches[0].values[(size_t)volume], 9.5f);
}

TEST_F(HostStateTest, NonFiniteParameterValuesTakeTheDefault)
{
    const int volume = ids()[Role::volume];
    const int cutoff = ids()[Role::cutoff1];
    auto xml = xmlOf(stateOf(processor));
    // Both "nan" and an exponent too large to read must give the row's default, not the 1.0 set
    // before the restore.
    for (auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute("id") == paramDef(volume).id)
            child->setAttribute("value", "nan");
        if (child->getStringAttribute("id") == paramDef(cutoff).id)
            child->setAttribute("value", "1e99999999999");
    }
    VelkProcessor other;
    set(other, volume, 1.0f);
    set(other, cutoff, 1.0f);
    restore(other, blobOf(*xml));
    EXPECT_NEAR(other.rawValues[volume]->load(), paramDef(volume).defaultValue, 1e-5f);
    EXPECT_NEAR(other.rawValues[cutoff]->load(), paramDef(cutoff).defaultValue, 1e-5f);
}

TEST_F(HostStateTest, MalformedBlobsChangeNothing)
{
    // Builds a tag, a declared length (by default the text's UTF-8 byte count), the text and a
    // closing zero byte.
    auto wrap = [](const juce::String& text, std::optional<int> declaredLength = {})
    {
        juce::MemoryOutputStream out;
        out.write("VC2!", 4);
        out.writeInt(declaredLength.value_or((int)text.getNumBytesAsUTF8()));
        out << text;
        out.writeByte(0);
        return out.getMemoryBlock();
    };
    const auto good = stateOf(processor);
    const auto goodText = xmlOf(good)->toString(juce::XmlElement::TextFormat().singleLine());

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.push_back({"8 bytes", juce::MemoryBlock(good.getData(), 8)});
    cases.push_back({"empty", juce::MemoryBlock()});
    auto wrongMagic = good;
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    cases.push_back({"wrong magic", wrongMagic});
    cases.push_back({"length 0", wrap(goodText, 0)});
    // 0x80000000 cast to int is the most negative int.
    cases.push_back({"negative length", wrap(goodText, (int)0x80000000)});
    cases.push_back({"cut short", juce::MemoryBlock(good.getData(), good.getSize() / 2)});
    cases.push_back({"bad XML", wrap("<Velk program=\"1\"")});
    cases.push_back({"other root", wrap("<Other program=\"1\" view=\"classic\"/>")});
    cases.push_back({"document type", wrap("<!DOCTYPE Velk [<!ENTITY e \"classic\">]><Velk view=\"&e;\"/>")});
    cases.push_back({"unknown entity", wrap("<Velk view=\"classic\">&<a><a><a>;</Velk>")});
    cases.push_back(
        {"deep nesting", wrap("<Velk view=\"classic\">" + juce::String::repeatedString("<a>", 50000))});
    // Sixty-four <a> inside the root make 65 levels, one past the limit. The 63 used at the end
    // make 64 levels.
    cases.push_back({"65 levels", wrap("<Velk view=\"classic\">" + juce::String::repeatedString("<a>", 64) +
                                       juce::String::repeatedString("</a>", 64) + "</Velk>")});
    cases.push_back({"binary attribute", wrap("<Velk view=\"classic\" base64:bankName=\"-1.AAAA\"/>")});
    cases.push_back(
        {"instruction before text (hung the reader)", wrap("<Velk view=\"classic\"><?x?> text</Velk>")});
    cases.push_back({"mismatched end tag", wrap("<Velk view=\"classic\"><a></b></Velk>")});

    processor.setCurrentProgram(2);
    processor.changeProgramName(3, "Kept");
    // Each malformed blob is compared against this snapshot, taken after the program and name
    // changes, so any partial restore would show.
    const ProcessorSnapshot before(processor);
    for (const auto& [what, blob] : cases)
    {
        restore(processor, blob);
        EXPECT_TRUE(ProcessorSnapshot(processor) == before) << what;
    }
    // A null pointer with a positive size, and valid data with a negative size, must both be
    // ignored.
    processor.setStateInformation(nullptr, 100);
    processor.setStateInformation(good.getData(), -5);
    EXPECT_TRUE(ProcessorSnapshot(processor) == before);

    // At the nesting limit the document still loads.
    restore(processor, wrap("<Velk view=\"classic\">" + juce::String::repeatedString("<a>", 63) +
                            juce::String::repeatedString("</a>", 63) + "</Velk>"));
    EXPECT_TRUE(processor.classicView.load());
}

TEST_F(HostStateTest, LengthBeyondTheBlobReadsWhatIsThere)
{
    const auto text = juce::String("<Velk view=\"classic\"/>");
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    // The declared length is far past the blob's end and there is no zero byte, yet the text that
    // is present is still read.
    out.writeInt(1000000);
    out << text;
    const auto blob = out.getMemoryBlock();
    restore(processor, blob);
    EXPECT_TRUE(processor.classicView.load());
}

TEST_F(HostStateTest, RoundTripBetweenTwoInstancesIsStable)
{
    loadFileBank(processor, folder);
    processor.changeProgramName(1, "Edited");
    processor.classicView = true;
    processor.setCurrentProgram(1);
    set(processor, ids()[Role::reverbMix], -1.25f);
    processor.currentTrim = 0.75f;

    VelkProcessor second;
    restore(second, stateOf(processor));
    VelkProcessor third;
    restore(third, stateOf(second));

    // Two hops: the second blob must equal the first byte for byte, so nothing drifts from one
    // save and restore to the next.
    EXPECT_TRUE(ProcessorSnapshot(second) == ProcessorSnapshot(third));
    EXPECT_EQ(stateOf(second), stateOf(third));
    EXPECT_EQ(third.getProgramName(1), "Edited");
    EXPECT_TRUE(third.classicView.load());
    EXPECT_EQ(third.getCurrentProgram(), 1);
    EXPECT_EQ(third.currentTrim.load(), 0.75f);
    EXPECT_NEAR(third.rawValues[ids()[Role::reverbMix]]->load(), -1.25f, 1e-5f);
}

// Found by fuzzing: a stray UTF-8 lead byte in a name decoded as a line break
// on the next save, splitting the program in two.
TEST_F(HostStateTest, InvalidUtf8InBankDataStaysOneProgram)
{
    juce::String values;
    // Five decimals per row make one full program line's values.
    for (int row = 0; row < numParams; ++row)
        values << "," << juce::String(paramDef(row).defaultValue, 5);
    // The first name holds a raw byte that is not valid UTF-8. The &#10; references are the line
    // breaks between the two programs.
    const std::string text = "<Velk bank=\"-1\" bankName=\"B\" bankData=\"Long\xEALong" +
                             values.toStdString() + "&#10;Second" + values.toStdString() + "&#10;\"/>";
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt((int)text.size());
    out.write(text.data(), text.size());
    out.writeByte(0);
    restore(processor, out.getMemoryBlock());
    ASSERT_EQ(processor.getNumPrograms(), 2);
    // The bad byte is read as U+FFFD. The next save writes that character, so the reload below
    // still finds two programs.
    EXPECT_EQ(processor.getProgramName(0), juce::String(juce::CharPointer_UTF8("Long\xEF\xBF\xBDLong")));

    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_EQ(other.getNumPrograms(), 2);
    EXPECT_EQ(other.getProgramName(1), "Second");
}

TEST(UntrustedText, NumbersReadLikeTheFrameworkWithoutOverflow)
{
    // Each text must read as readDoubleValue reads it. NaN results are matched with isnan, because
    // NaN never equals itself.
    const char* const same[] = {"0",        "-0",          "1.5",   "  -2.25e3", "+7",
                                "0.018868", "7.45058e-08", ".5",    "-.5",       "5.",
                                "1e",       "1e+",         "12abc", "abc",       "",
                                "-",        "nan",         "-INF",  "infinity",  "nano",
                                "1e308",    "1e-307",      "00012", "0.0001",    "123456789012345678901234",
                                "1.2.3",    "1e5e5"};
    for (const char* text : same)
    {
        auto p = juce::CharPointer_UTF8(text);
        const double expected = juce::CharacterFunctions::readDoubleValue(p);
        const double read = readNumber(juce::String(text));
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(read)) << text;
        else
            EXPECT_EQ(read, expected) << text;
    }
    // Exponents that would overflow the framework's integer arithmetic.
    EXPECT_EQ(readNumber(juce::String("1e99999999999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(juce::String("-1e99999999999")), -std::numeric_limits<double>::infinity());
    // An exponent far below the range underflows to zero, and 400 nines overflow to infinity.
    EXPECT_EQ(readNumber(juce::String("1e-99999999999")), 0.0);
    EXPECT_EQ(readNumber(juce::String(juce::String::repeatedString("9", 400))),
              std::numeric_limits<double>::infinity());

    // readInteger skips leading spaces and stops at the first non-digit. It takes no leading "+",
    // so "+5" gives 0. Results clamp to the int range.
    EXPECT_EQ(readInteger("200"), 200);
    EXPECT_EQ(readInteger(" -5x"), -5);
    EXPECT_EQ(readInteger("+5"), 0);
    EXPECT_EQ(readInteger("99999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ(readInteger("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(readInteger("-99999999999"), std::numeric_limits<int>::min());
}

namespace
{
// The blob of `from` with the rows' children removed.
juce::MemoryBlock withoutRows(VelkProcessor& from, const std::vector<int>& rows)
{
    auto xml = xmlOf(stateOf(from));
    for (int row : rows)
        while (auto* child = xml->getChildByAttribute("id", paramDef(row).id))
            xml->removeChildElement(child, true);
    return blobOf(*xml);
}

std::vector<int> rowsFrom(int first, int count)
{
    std::vector<int> rows;
    for (int row = first; row < first + count; ++row)
        rows.push_back(row);
    return rows;
}

// What a saved tree holds: every row once, in table order, with a value.
void expectEveryRowWithAValue(const juce::XmlElement& root)
{
    int row = 0;
    for (const auto* child : root.getChildIterator())
    {
        // Stops before paramDef is asked for a row past the table's end.
        ASSERT_LT(row, numParams);
        EXPECT_EQ(child->getStringAttribute("id"), paramDef(row).id);
        EXPECT_TRUE(child->hasAttribute("value")) << paramDef(row).id;
        ++row;
    }
    EXPECT_EQ(row, numParams);
}
} // namespace

TEST_F(HostStateTest, MissingParametersTakeTheirDefaults)
{
    const struct
    {
        const char* name;
        std::vector<int> rows;
    } cases[] = {
        {"the added rows", rowsFrom(numInheritedParams, numExtraParams)},
        {"one harmonic", {ids()[Role::harmonicA]}},
        {"every row", rowsFrom(0, numParams)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelkProcessor source, target;
        // Source rows sit at their maximum and target rows at their minimum. A missing row that
        // took either processor's value instead of its default would therefore fail.
        for (int row = 0; row < numParams; ++row)
        {
            set(source, row, paramDef(row).maxValue);
            set(target, row, paramDef(row).minValue);
        }
        restore(target, withoutRows(source, c.rows));
        for (int row : c.rows)
            EXPECT_NEAR(target.rawValues[row]->load(), paramDef(row).defaultValue,
                        1e-5f * (paramDef(row).maxValue - paramDef(row).minValue))
                << paramDef(row).name;

        // What the instance saves next holds every row, with the values it plays.
        const auto saved = xmlOf(stateOf(target));
        ASSERT_NE(saved, nullptr);
        expectEveryRowWithAValue(*saved);
        // The parameter tree itself must also hold every row, not only the saved blob.
        expectEveryRowWithAValue(*target.parameters.copyState().createXml());
        const auto patch = folder.getChildFile("after.velkpatch");
        target.savePatchFile(patch);
        const auto patchXml = juce::parseXML(patch);
        ASSERT_NE(patchXml, nullptr);
        expectEveryRowWithAValue(*patchXml);

        VelkProcessor fromPatch;
        fromPatch.loadPatchFile(patch);
        for (int row = 0; row < numParams; ++row)
            EXPECT_NEAR(fromPatch.rawValues[row]->load(), target.rawValues[row]->load(),
                        1e-5f * (paramDef(row).maxValue - paramDef(row).minValue))
                << paramDef(row).name;
    }
}

TEST_F(HostStateTest, DuplicateIdsAreSettledAsInPatchFiles)
{
    const int volume = ids()[Role::volume];
    set(processor, volume, 2.0f);
    auto xml = xmlOf(stateOf(processor));
    // Appended after the existing child for volume, so the tree holds volume twice: 2.0 first,
    // then 7.0.
    auto* second = new juce::XmlElement("PARAM");
    second->setAttribute("id", paramDef(volume).id);
    second->setAttribute("value", 7.0);
    xml->addChildElement(second);

    // The state plays the first, and so does the same tree read as a patch file.
    VelkProcessor fromState, fromPatch;
    restore(fromState, blobOf(*xml));
    const auto file = folder.getChildFile("twice.velkpatch");
    ASSERT_TRUE(xml->writeTo(file));
    fromPatch.loadPatchFile(file);
    EXPECT_EQ(fromState.rawValues[volume]->load(), 2.0f);
    EXPECT_EQ(fromPatch.rawValues[volume]->load(), 2.0f);

    // And its patch file carries the value it plays.
    fromState.savePatchFile(file);
    VelkProcessor again;
    again.loadPatchFile(file);
    EXPECT_EQ(again.rawValues[volume]->load(), 2.0f);
}

TEST_F(HostStateTest, ControlCharactersInNamesStillRestore)
{
    // The framework writes them as numeric references that XML does not allow.
    processor.changeProgramName(5, juce::String("Tab\tBell") + juce::String::charToString(7) + "End");
    VelkProcessor other;
    restore(other, stateOf(processor));
    EXPECT_EQ(other.getNumPrograms(), 128);
    EXPECT_EQ(other.getProgramName(5),
              juce::String("Tab\tBell") + juce::String::charToString(0xFFFD) + "End");
}

TEST(UntrustedXml, DocumentsFromOutside)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool loads;
    };
    // Each case gives the text and whether parseUntrustedXml must return a tree for it.
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velk a=\"1\"><PARAM id=\"x\"/></Velk>", true},
        {"a declared encoding other than the text's", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Velk/>",
         true},
        {"comments and an instruction before the root", "<!-- c --><?pi x?><Velk><!-- c --></Velk>", true},
        {"text after the root", "<Velk/>\0junk<<<", true},
        {"a second root", "<Velk/><Velk/>", true},
        {"CDATA", "<Velk><![CDATA[<not a tag>]]></Velk>", true},
        {"unclosed", "<Velk><a></Velk>", false},
        {"no root", "   ", false},
        {"document type", "<!DOCTYPE Velk><Velk/>", false},
        {"entity", "<!DOCTYPE Velk [<!ENTITY e \"x\">]><Velk a=\"&e;\"/>", false},
        {"undeclared entity", "<Velk a=\"&e;\"/>", false},
        {"instruction inside the root", "<Velk><?pi?></Velk>", false},
        {"binary attribute", "<Velk base64:a=\"1.AAAA\"/>", false},
        // A reference to a character that XML cannot carry reads as U+FFFD (below).
        {"reference to nothing", "<Velk a=\"&#0;\"/>", true},
        {"reference to a surrogate", "<Velk a=\"&#xD800;\"/>", true},
        {"reference past U+10FFFF", "<Velk a=\"&#1114112;\"/>", true},
        {"reference with many digits", "<Velk a=\"&#x00000000000000000041;&#99999999999999999999;\"/>", true},
        {"reference without its end", "<Velk a=\"&#55296\"/>", false},
        {"too many elements", "<Velk>" + juce::String::repeatedString("<a/>", maxXmlElements) + "</Velk>",
         false},
        {"elements at the limit",
         "<Velk>" + juce::String::repeatedString("<a/>", maxXmlElements - 1) + "</Velk>", true},
        {"too many attributes",
         "<Velk>" + juce::String::repeatedString("<a b=\"1\"/>", maxXmlAttributes + 1) + "</Velk>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUntrustedXml(c.text) != nullptr, c.loads) << c.what;

    // &#1; is a control character and reads as U+FFFD. The text around <b/> gives two text
    // children, so the root has three children and its sub-text is " text more".
    const auto xml = parseUntrustedXml("<Velk a=\"one&#10;two &amp; &#x416;&#1;\"> text <b/>more</Velk>");
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("a"),
              juce::String::fromUTF8("one\ntwo & \xD0\x96") + juce::String::charToString(0xFFFD));
    EXPECT_EQ(xml->getNumChildElements(), 3);
    EXPECT_EQ(xml->getAllSubText(), " text more");

    // Lone surrogates, a value past U+10FFFF, the noncharacter 65534 and 0 each become U+FFFD.
    // Only the last reference reads as a real character.
    const auto mended = parseUntrustedXml("<Velk a=\"&#55296;&#xDFFF;&#1114112;&#65534;&#0;&#x41;\"/>");
    ASSERT_NE(mended, nullptr);
    EXPECT_EQ(mended->getStringAttribute("a"),
              juce::String::repeatedString(juce::String::charToString(0xFFFD), 5) + "A");
}
