/*
 * Tests VelkProcessor's bank file loading and saving, and the lower-level readBank and writeBank,
 * using chunk banks that FxbBuilder writes byte by byte into FileFixture's temporary folder. A
 * built bank has a header and a chunk start listing parameter handles and a program count. Program
 * names follow in a short or long UTF-16 form, then one record per handle with a value type and
 * values per program, and sometimes an extras block of named values for rows past the inherited
 * ones. Loading tests check processor.bank, the current program and the live values. The
 * damaged-file tests check the exact BankMessages text and compare a ProcessorSnapshot, so a
 * failed load must leave the processor untouched. Writing tests check byte sizes, that an old file
 * is replaced whole, and that no temporary file is left.
 */
#include "FileFixture.h"
#include "FxbBuilder.h"

#include "core/PluginProcessor.h"
#include "presets/BankFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velk;

namespace
{
// Looks a row up by its parameter's display name through findParam.
int rowOf(const char* name)
{
    return findParam(name);
}

// The raw bits of a float, copied with memcpy rather than through a cast. Used to write exact bit
// patterns into records and to compare results bit for bit.
uint32_t floatBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Reads four bytes starting with the most significant. There is no bounds check, so offset + 4
// must not pass the block's size.
uint32_t readBigEndian(const juce::MemoryBlock& data, size_t offset)
{
    const auto* b = static_cast<const uint8_t*>(data.getData()) + offset;
    return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}

class BankFileTest : public FileFixture
{
protected:
    // Loads the fixture into the processor; returns the message on failure.
    bool load(const FxbBuilder& b, juce::String& error, const char* name = "Fixture.fxb")
    {
        // Writes the builder's bytes to a file in the temporary folder, then loads that file;
        // error is set only on failure.
        return processor.loadBankFile(b.writeTo(file(name)), error);
    }

    // Indexes the patches without a check, so each test asserts the program count before calling
    // this.
    const Patch& program(int i) const { return processor.bank.patches[(size_t)i]; }
};

// The 74 records of a bank of `programs` programs, row k holding its default,
// with record `special` replaced.
FxbBuilder bankWithRecord(int programs, int specialRow, const std::function<void(FxbBuilder&)>& special)
{
    FxbBuilder b;
    b.header().chunkStart(FxbBuilder::tableHandles(), (uint32_t)programs);
    for (int p = 0; p < programs; ++p)
        b.name(u"P" + std::u16string(1, (char16_t)('0' + p)));
    for (int row = 0; row < numInheritedParams; ++row)
    {
        // The callback must write the whole record for that row, type included.
        if (row == specialRow)
            special(b);
        else
            b.floats(std::vector<float>((size_t)programs, paramDefs[row].defaultValue));
    }
    return b;
}
} // namespace

// Two big-endian size fields, at bytes 4 and 156, are checked along with the whole length. The
// folder must hold exactly one entry afterwards, so the temporary file used while writing has to
// be gone.
TEST_F(BankFileTest, BuiltInBankWritesTheDocumentedSizes)
{
    const auto target = file("Factory.fxb");
    processor.saveBankFile(target);

    juce::MemoryBlock data;
    ASSERT_TRUE(target.loadFileAsData(data));
    EXPECT_EQ(data.getSize(), 47769u);
    EXPECT_EQ(readBigEndian(data, 4), 43558u);
    EXPECT_EQ(readBigEndian(data, 156), 43406u);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "the temporary file stays behind";
}

// Every program must survive a save and load, except two expected changes. Program 3 was current
// and so was stored from the live parameters, allowing rounding of 1e-5 of each range. The LFO
// wave comes back as a whole number. The loaded bank is named after the file, has no built-in
// index, is marked modified and resets every trim to 1.
TEST_F(BankFileTest, BuiltInBankReadsBackWhole)
{
    const auto target = file("Factory Copy.fxb");
    processor.setCurrentProgram(3);
    processor.saveBankFile(target);

    VelkProcessor other;
    juce::String error = "untouched";
    ASSERT_TRUE(other.loadBankFile(target, error));
    EXPECT_EQ(error, "untouched");

    const auto& builtIn = factoryBanks().front();
    ASSERT_EQ(other.getNumPrograms(), 128);
    EXPECT_EQ(other.bank.name, "Factory Copy");
    EXPECT_EQ(other.bankIndex, -1);
    EXPECT_TRUE(other.bankModified);
    EXPECT_EQ(other.getCurrentProgram(), 0);
    EXPECT_EQ(other.currentTrim.load(), 1.0f);
    const int lfoWave = ids()[Role::lfoWave];
    for (int p = 0; p < 128; ++p)
    {
        const auto& read = other.bank.patches[(size_t)p];
        const auto& original = builtIn.patches[(size_t)p];
        EXPECT_EQ(read.name, original.name);
        EXPECT_EQ(read.trim, 1.0f);
        ASSERT_EQ(read.values.size(), (size_t)numParams);
        for (int row = 0; row < numParams; ++row)
        {
            const auto& def = paramDef(row);
            // Program 3 went through the live parameters in the store step.
            const float tolerance = p == 3 ? 1e-5f * (def.maxValue - def.minValue) : 0.0f;
            if (row == lfoWave)
                EXPECT_EQ(read.values[(size_t)row], (float)juce::roundToInt(original.values[(size_t)row]));
            else
                EXPECT_NEAR(read.values[(size_t)row], original.values[(size_t)row], tolerance)
                    << original.name << " " << def.name;
        }
    }
}

// A bank of zero programs loads without error. It keeps the current program number and trim and
// takes its name from the file. It saves to 1759 bytes and reads back still empty.
TEST_F(BankFileTest, EmptyBankLoadsWritesAndReadsBackEmpty)
{
    processor.setCurrentProgram(5);
    const float trim = processor.currentTrim.load();

    FxbBuilder b;
    b.header().chunkStart(FxbBuilder::tableHandles(), 0);
    for (int row = 0; row < numInheritedParams; ++row)
        b.record(6, {});
    juce::String error;
    ASSERT_TRUE(load(b, error, "Nothing.fxb")) << error;
    EXPECT_EQ(processor.getNumPrograms(), 0);
    EXPECT_EQ(processor.getCurrentProgram(), 5);
    EXPECT_EQ(processor.currentTrim.load(), trim);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.bank.name, "Nothing");

    const auto target = file("Empty.fxb");
    processor.saveBankFile(target);
    EXPECT_EQ(target.getSize(), 1759);

    VelkProcessor other;
    ASSERT_TRUE(other.loadBankFile(target, error)) << error;
    EXPECT_EQ(other.getNumPrograms(), 0);
}

// Each case must fail with its own message and leave the processor exactly as the snapshot
// recorded it.
TEST_F(BankFileTest, DamagedFilesFailWithTheirMessageAndChangeNothing)
{
    const auto handles = FxbBuilder::tableHandles();
    auto chunk = [&](uint32_t programs)
    {
        FxbBuilder b;
        b.header().chunkStart(handles, programs);
        return b;
    };
    // Builds a one-program bank in which only the first `matching` handles belong to this plugin
    // and the rest are made up. With 36 matches it is refused, while BoundaryCountsThatLoad shows
    // that 37 load.
    auto foreignHandles = [&](int matching)
    {
        std::vector<uint32_t> h(handles.begin(), handles.begin() + matching);
        for (int i = matching; i < numInheritedParams; ++i)
            h.push_back(0xABCD0000u + (uint32_t)i);
        FxbBuilder b;
        b.header().chunkStart(h, 1).name(u"X");
        for (int i = 0; i < numInheritedParams; ++i)
            b.floats({1.0f});
        return b;
    };

    struct Case
    {
        const char* what;
        std::function<FxbBuilder()> build;
        juce::String message;
    };
    // The boundary pairs are 171 bytes (header cut) against 172 bytes (parameter list), 1025
    // parameters refused against 1024 loaded, and 2^31 - 1 programs refused as damaged names
    // against 2^31 read as negative. Record counts whose byte size wraps in 32-bit arithmetic, 4 ×
    // 2^30 and 4 × (2^30 - 4) + 16, must still report that the data ends early.
    const Case cases[] = {
        {"171 bytes", [] { return FxbBuilder().header().zeros(11); }, BankMessages::headerCut},
        {"172 bytes, no parameters", [] { return FxbBuilder().header().zeros(12); },
         BankMessages::parameterListDamaged},
        {"a regular VST bank", [] { return FxbBuilder().header("FxBk").zeros(64); },
         BankMessages::notChunkBank},
        {"no chunk magic",
         []
         {
             auto b = FxbBuilder().header().zeros(64);
             b.bytes[0] = 'X';
             return b;
         },
         BankMessages::notChunkBank},
        {"1025 parameters", [] { return FxbBuilder().header().le32(852174).le32(1025).zeros(4 * 1025 + 4); },
         BankMessages::parameterListDamaged},
        {"2^32 - 1 parameters", [] { return FxbBuilder().header().le32(852174).le32(0xFFFFFFFF).zeros(64); },
         BankMessages::parameterListDamaged},
        {"no program count",
         [&]
         {
             FxbBuilder b;
             b.header().le32(852174).le32(74);
             for (auto h : handles)
                 b.le32(h);
             return b;
         },
         BankMessages::parameterListDamaged},
        {"no room for a name", [&] { return chunk(1); }, BankMessages::namesDamaged},
        {"name marker wrong", [&] { return chunk(1).u8(0xFF).u8(0xFE).u8(0xFE).u8(0); },
         BankMessages::namesDamaged},
        {"name text cut", [&] { return chunk(1).u8(0xFF).u8(0xFE).u8(0xFF).u8(5).le16('a').le16('b'); },
         BankMessages::endsEarly},
        {"long name length cut", [&] { return chunk(1).u8(0xFF).u8(0xFE).u8(0xFF).u8(255).u8(3); },
         BankMessages::endsEarly},
        {"long name text cut", [&] { return chunk(1).u8(0xFF).u8(0xFE).u8(0xFF).u8(255).le16(4).le16('a'); },
         BankMessages::endsEarly},
        {"2^31 - 1 programs, one name", [&] { return chunk(0x7FFFFFFF).name(u"only"); },
         BankMessages::namesDamaged},
        {"no records", [&] { return chunk(0); }, BankMessages::endsEarly},
        {"record head cut", [&] { return chunk(0).le32(6).u8(0).u8(0).u8(0); }, BankMessages::endsEarly},
        {"negative record count", [&] { return chunk(0).le32(6).le32(0xFFFFFFFF).zeros(64); },
         BankMessages::endsEarly},
        {"record count 2^30 (4C wraps)", [&] { return chunk(0).le32(6).le32(0x40000000).zeros(64); },
         BankMessages::endsEarly},
        {"record count 2^30 - 4 (4C + 16 wraps)", [&] { return chunk(0).le32(6).le32(0x3FFFFFFC).zeros(64); },
         BankMessages::endsEarly},
        {"record values cut", [&] { return chunk(2).name(u"a").name(u"b").le32(6).le32(2).f32(1.0f); },
         BankMessages::endsEarly},
        {"record trailer cut", [&] { return chunk(1).name(u"a").le32(6).le32(1).f32(1.0f).le32(0xFFFFFFFF); },
         BankMessages::endsEarly},
        {"second record missing", [&] { return chunk(1).name(u"a").floats({1.0f}); },
         BankMessages::endsEarly},
        {"36 of 74 handles", [&] { return foreignHandles(36); },
         "This bank is for a different plugin (36 of 74 Velk parameters)."},
        {"12 of 74 handles", [&] { return foreignHandles(12); },
         "This bank is for a different plugin (12 of 74 Velk parameters)."},
        {"more programs than a bank holds",
         [&]
         {
             auto b = chunk((uint32_t)maxBankPrograms + 1);
             for (int p = 0; p <= maxBankPrograms; ++p)
                 b.name(u"");
             return b;
         },
         BankMessages::namesDamaged},
    };

    // A program and a name are changed first, so the snapshot holds state that a partly applied
    // load would show.
    processor.setCurrentProgram(7);
    processor.changeProgramName(2, "Renamed");
    const ProcessorSnapshot before(processor);
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE(load(c.build(), error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_TRUE(ProcessorSnapshot(processor) == before) << c.what;
    }

    juce::String error;
    // A missing file and a folder in place of a file both fail with the same read message.
    EXPECT_FALSE(processor.loadBankFile(file("missing.fxb"), error));
    EXPECT_EQ(error, BankMessages::couldNotRead);
    EXPECT_FALSE(processor.loadBankFile(folder, error));
    EXPECT_EQ(error, BankMessages::couldNotRead);
    EXPECT_TRUE(ProcessorSnapshot(processor) == before);
}

TEST_F(BankFileTest, BoundaryCountsThatLoad)
{
    const auto handles = FxbBuilder::tableHandles();
    juce::String error;

    // 1024 parameters, 950 of them unknown to the table.
    {
        // Handles not in the table are accepted up to a total of 1024; their records are read and
        // dropped.
        auto h = handles;
        for (uint32_t i = 0; h.size() < 1024; ++i)
            h.push_back(0x10000000u + i);
        FxbBuilder b;
        b.header().chunkStart(h, 0);
        for (size_t i = 0; i < h.size(); ++i)
            b.record(6, {});
        EXPECT_TRUE(load(b, error)) << error;
        EXPECT_EQ(processor.getNumPrograms(), 0);
    }
    // A program count of 2^31 counts as negative: no programs, records still read.
    {
        FxbBuilder b;
        b.header().chunkStart(handles, 0x80000000u);
        for (size_t i = 0; i < handles.size(); ++i)
            b.record(6, {});
        EXPECT_TRUE(load(b, error)) << error;
        EXPECT_EQ(processor.getNumPrograms(), 0);
    }
    // 37 matching handles: the other 37 rows take their defaults.
    {
        // Exactly half of the 74 handles match, and the bank still loads. The 37 unmatched rows
        // take their table defaults instead of the 0.5 in the file.
        std::vector<uint32_t> h(handles.begin(), handles.begin() + 37);
        for (int i = 37; i < numInheritedParams; ++i)
            h.push_back(0xABCD0000u + (uint32_t)i);
        FxbBuilder b;
        b.header().chunkStart(h, 1).name(u"Half");
        for (int i = 0; i < numInheritedParams; ++i)
            b.floats({0.5f});
        ASSERT_TRUE(load(b, error)) << error;
        ASSERT_EQ(processor.getNumPrograms(), 1);
        for (int row = 0; row < numInheritedParams; ++row)
            EXPECT_EQ(program(0).values[(size_t)row], row < 37 ? 0.5f : paramDefs[row].defaultValue) << row;
    }
}

// The cases show how a record's value count spreads over five programs. Count 0 gives 0 to every
// program. Count 1 repeats its value. Count 3 gives its last value to all five. Count 5 gives one
// value per program.
TEST_F(BankFileTest, RecordCountsAndValueTypes)
{
    const int eko = rowOf("Eko Mix");
    const auto three = floatBits(3.0f);
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<uint32_t> values;
        std::vector<float> expected; // five programs
    };
    // Type 0 reads signed integers and type 6 reads float bits. So integer 3 read as type 6 is the
    // tiny denormal 4.2e-45, and 3.0f read as type 0 is its bit pattern taken as an int. Values
    // out of range are stored as they are, and non-finite floats take the default.
    const Case cases[] = {
        {"count 0", 6, {}, {0, 0, 0, 0, 0}},
        {"count 1", 6, {floatBits(1.5f)}, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f}},
        {"count 3", 6, {floatBits(1), floatBits(2), floatBits(3.25f)}, {3.25f, 3.25f, 3.25f, 3.25f, 3.25f}},
        {"count N",
         6,
         {floatBits(0.1f), floatBits(0.2f), floatBits(0.3f), floatBits(0.4f), floatBits(0.5f)},
         {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}},
        {"type 0 integers", 0, {3, 3, 3, 3, (uint32_t)-2}, {3, 3, 3, 3, -2}},
        {"type 6, the bits of integer 3", 6, {3, 3, 3, 3, 3}, std::vector<float>(5, 4.2e-45f)},
        {"type 0, the bits of 3.0f",
         0,
         {three, three, three, three, three},
         std::vector<float>(5, (float)(int32_t)three)},
        {"out of range stays", 6, {floatBits(99.0f)}, std::vector<float>(5, 99.0f)},
        {"NaN and infinity take the default",
         6,
         {floatBits(NAN), floatBits(INFINITY), floatBits(-INFINITY), floatBits(2.0f), floatBits(NAN)},
         {paramDefs[eko].defaultValue, paramDefs[eko].defaultValue, paramDefs[eko].defaultValue, 2.0f,
          paramDefs[eko].defaultValue}},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        ASSERT_TRUE(load(bankWithRecord(5, eko, [&](FxbBuilder& b) { b.record(c.type, c.values); }), error))
            << c.what << ": " << error;
        ASSERT_EQ(processor.getNumPrograms(), 5);
        for (int p = 0; p < 5; ++p)
        {
            const float v = program(p).values[(size_t)eko];
            // The denormal case is compared by its bits, since the expected value is only a float
            // literal that rounds to it.
            if (c.expected[(size_t)p] < 1e-40f && c.expected[(size_t)p] > 0.0f)
                EXPECT_EQ(floatBits(v), 3u) << c.what;
            else
                EXPECT_EQ(v, c.expected[(size_t)p]) << c.what << " program " << p;
        }
    }

    // Selecting the program with 99 limits the live parameter to the range.
    processor.setCurrentProgram(0);
    // The last case put NaN in program 0, so the live value holds the Eko Mix default.
    EXPECT_FLOAT_EQ(processor.rawValues[eko]->load(), paramDefs[eko].defaultValue);
    ASSERT_TRUE(
        [&]
        {
            juce::String error;
            return load(bankWithRecord(2, eko, [](FxbBuilder& b) { b.floats({99.0f}); }), error);
        }());
    EXPECT_EQ(program(1).values[(size_t)eko], 99.0f);
    processor.setCurrentProgram(1);
    // The stored 99 stays in the patch, but selecting the program limits the live value to the
    // parameter's maximum.
    EXPECT_EQ(processor.rawValues[eko]->load(), paramDefs[eko].maxValue);
}

TEST_F(BankFileTest, LaterRecordOfAHandleWins)
{
    auto handles = FxbBuilder::tableHandles();
    // Handle 0 appears twice. Its first record writes 1.0, the repeat at the end writes 2.0 and
    // every other row writes 0.25, so row 0 shows which record won.
    handles.push_back(handles[0]);
    FxbBuilder b;
    b.header().chunkStart(handles, 1).name(u"Twice");
    for (size_t i = 0; i < handles.size(); ++i)
        b.floats({i == 0 ? 1.0f : (i == handles.size() - 1 ? 2.0f : 0.25f)});
    juce::String error;
    ASSERT_TRUE(load(b, error)) << error;
    EXPECT_EQ(program(0).values[0], 2.0f);
}

TEST_F(BankFileTest, ProgramNames)
{
    struct Case
    {
        const char* what;
        std::function<void(FxbBuilder&)> write;
        juce::String expected;
    };
    const std::u16string threeHundred(300, u'n');
    // A long name is read whole and then cut to 32 characters. A surrogate pair joins into one
    // character, a lone surrogate becomes U+FFFD, and a zero unit ends the name.
    const Case cases[] = {
        {"short form", [](FxbBuilder& b) { b.name(u"Warm Pad"); }, "Warm Pad"},
        {"empty", [](FxbBuilder& b) { b.name(u""); }, ""},
        // Read whole, then held to 32 characters as every program name.
        {"long form", [&](FxbBuilder& b) { b.longName(threeHundred); },
         juce::String::repeatedString("n", 32)},
        {"surrogate pair", [](FxbBuilder& b) { b.name(u"Keys \U0001F3B9"); },
         juce::String(juce::CharPointer_UTF8("Keys \xF0\x9F\x8E\xB9"))},
        {"lone high surrogate", [](FxbBuilder& b) { b.name(std::u16string(u"a") + (char16_t)0xD83C + u"b"); },
         juce::String(juce::CharPointer_UTF8("a\xEF\xBF\xBD"
                                             "b"))},
        {"high surrogate last", [](FxbBuilder& b) { b.name(std::u16string(u"a") + (char16_t)0xD83C); },
         juce::String(juce::CharPointer_UTF8("a\xEF\xBF\xBD"))},
        {"lone low surrogate", [](FxbBuilder& b) { b.name(std::u16string(u"a") + (char16_t)0xDF39); },
         juce::String(juce::CharPointer_UTF8("a\xEF\xBF\xBD"))},
        {"unit 0 ends it", [](FxbBuilder& b) { b.name(std::u16string(u"ab") + (char16_t)0 + u"cd"); }, "ab"},
    };
    for (const auto& c : cases)
    {
        FxbBuilder b;
        b.header().chunkStart(FxbBuilder::tableHandles(), 1);
        c.write(b);
        for (int row = 0; row < numInheritedParams; ++row)
            b.floats({paramDefs[row].defaultValue});
        juce::String error;
        ASSERT_TRUE(load(b, error)) << c.what << ": " << error;
        EXPECT_EQ(processor.getProgramName(0), c.expected) << c.what;
    }

    // A high surrogate that ends the name is never joined with what follows,
    // here a record whose type reads as a low surrogate.
    FxbBuilder b;
    // The record after the name has a type equal to a low surrogate. If the reader joined it to
    // the name's trailing high surrogate, the name would gain a character and the record would be
    // misread; row 0 must still come back as 1.0.
    b.header().chunkStart(FxbBuilder::tableHandles(), 1).name(std::u16string(u"a") + (char16_t)0xD83C);
    b.record(0xDFB9, {1});
    for (int row = 1; row < numInheritedParams; ++row)
        b.floats({paramDefs[row].defaultValue});
    juce::String error;
    ASSERT_TRUE(load(b, error)) << error;
    EXPECT_EQ(processor.getProgramName(0), juce::String(juce::CharPointer_UTF8("a\xEF\xBF\xBD")));
    EXPECT_EQ(program(0).values[0], 1.0f);
}

// Names are written at no more than 254 UTF-16 units. A pair that would cross the cut is dropped
// whole, so 253 y's followed by a pair keeps 253 units, and 200 pairs keep 127 pairs, which is 254
// units.
TEST_F(BankFileTest, LongNamesAreWrittenCutTo254Units)
{
    const juce::String plain = juce::String::repeatedString("x", 300);
    // 253 units, then a pair that would straddle the cut.
    const juce::String straddling = juce::String::repeatedString("y", 253) +
                                    juce::String(juce::CharPointer_UTF8("\xF0\x9F\x8E\xB9 tail"));
    const juce::String pairs = juce::String::repeatedString(juce::CharPointer_UTF8("\xF0\x9F\x8E\xB9"), 200);

    Bank bank;
    for (const auto& name : {plain, straddling, pairs})
        bank.patches.push_back({name, factoryBanks().front().patches[0].values, 1.0f});
    const auto bytes = writeBank(bank, 0);

    Bank read;
    juce::String error;
    ASSERT_TRUE(readBank(bytes.getData(), bytes.getSize(), "Long", read, error)) << error;
    ASSERT_EQ(read.patches.size(), 3u);
    EXPECT_EQ(read.patches[0].name, plain.substring(0, 254));
    EXPECT_EQ(read.patches[1].name, straddling.substring(0, 253));
    EXPECT_EQ(read.patches[2].name, pairs.substring(0, 127));
}

// The extras ids xDetune, xDrift and xPreACut fill the detune, drift and line A cutoff rows, whose
// defaults are 0, 0 and 6. The values are limited to the ranges: 80 becomes 50, -3 becomes 0 and
// 11 becomes 10. An id of 65 bytes or an empty id stops the walk, while an unknown id is skipped.
// An entry whose values run past the end is dropped whole.
TEST_F(BankFileTest, ExtrasBlock)
{
    const int detune = ids()[Role::detune];
    const int drift = ids()[Role::drift];
    const int lineACut = ids()[Role::lineACutoff];
    auto bank = []
    {
        FxbBuilder b;
        b.header().chunkStart(FxbBuilder::tableHandles(), 2).name(u"A").name(u"B");
        for (int row = 0; row < numInheritedParams; ++row)
            b.floats({paramDefs[row].defaultValue, paramDefs[row].defaultValue});
        return b;
    };
    auto defaults = [](int row) { return paramDef(row).defaultValue; };

    struct Case
    {
        const char* what;
        std::function<void(FxbBuilder&)> extras;
        std::vector<float> detune, drift, lineACut; // per program
    };
    const Case cases[] = {
        {"none", [](FxbBuilder&) {}, {0, 0}, {0, 0}, {6, 6}},
        {"limited to the range",
         [](FxbBuilder& b) {
             b.extrasStart(2, 2).extra("xDetune", {80, -3}).extra("xDrift", {2.5f, 11});
         },
         {50, 0},
         {2.5f, 10},
         {6, 6}},
        {"65-byte id stops the walk",
         [](FxbBuilder& b) {
             b.extrasStart(3, 2)
                 .extra("xDetune", {7, 8})
                 .extra(std::string(65, 'x'), {1, 1})
                 .extra("xDrift", {3, 3});
         },
         {7, 8},
         {0, 0},
         {6, 6}},
        {"empty id stops the walk",
         [](FxbBuilder& b) {
             b.extrasStart(2, 2).extra("", {1, 1}).extra("xDrift", {3, 3});
         },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"unknown ids are skipped",
         [](FxbBuilder& b) {
             b.extrasStart(2, 2).extra("xWhat", {1, 1}).extra("xPreACut", {1, 2});
         },
         {0, 0},
         {0, 0},
         {1, 2}},
        {"fewer values than programs",
         [](FxbBuilder& b) { b.extrasStart(1, 1).extra("xDetune", {9}); },
         {9, 0},
         {0, 0},
         {6, 6}},
        {"values cut by the end",
         [](FxbBuilder& b) { b.extrasStart(1, 2).extra("xDetune", {9}); },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"entry count 0",
         [](FxbBuilder& b) {
             b.extrasStart(0, 2).extra("xDetune", {9, 9});
         },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"wrong magic",
         [](FxbBuilder& b) {
             b.ascii("VLE2").le32(1).le32(2).extra("xDetune", {9, 9});
         },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"entry count 2^31 - 1, data ends",
         [](FxbBuilder& b) {
             b.extrasStart(0x7FFFFFFF, 2).extra("xDetune", {4, 5});
         },
         {4, 5},
         {0, 0},
         {6, 6}},
        {"negative program count",
         [](FxbBuilder& b) { b.extrasStart(1, -1).extra("xDetune", {}); },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"non-finite values take the default",
         [](FxbBuilder& b) {
             b.extrasStart(1, 2).extra("xPreACut", {NAN, INFINITY});
         },
         {0, 0},
         {0, 0},
         {6, 6}},
        {"later entry wins",
         [](FxbBuilder& b) {
             b.extrasStart(2, 2).extra("xDetune", {1, 1}).extra("xDetune", {2, 3});
         },
         {2, 3},
         {0, 0},
         {6, 6}},
    };
    for (const auto& c : cases)
    {
        auto b = bank();
        c.extras(b);
        juce::String error;
        ASSERT_TRUE(load(b, error)) << c.what << ": " << error;
        for (int p = 0; p < 2; ++p)
        {
            EXPECT_EQ(program(p).values[(size_t)detune], c.detune[(size_t)p]) << c.what;
            EXPECT_EQ(program(p).values[(size_t)drift], c.drift[(size_t)p]) << c.what;
            EXPECT_EQ(program(p).values[(size_t)lineACut], c.lineACut[(size_t)p]) << c.what;
            // Every row past the inherited ones that the extras did not name must keep its default
            // in every case.
            for (int row = numInheritedParams; row < numParams; ++row)
                if (row != detune && row != drift && row != lineACut)
                {
                    EXPECT_EQ(program(p).values[(size_t)row], defaults(row)) << c.what;
                }
        }
    }
}

// The current program is 9 before loading, so the check shows that loading moves to program 0.
// Program 0's volume of 7.5 then reaches the live value.
TEST_F(BankFileTest, LoadingSelectsProgramZeroAndMarksTheBank)
{
    const int volume = rowOf("Volume");
    auto b =
        FxbBuilder::bank({u"First", u"Second"}, [&](int row, int p)
                         { return row == volume ? (p == 0 ? 7.5f : 1.0f) : paramDefs[row].defaultValue; });
    processor.setCurrentProgram(9);
    juce::String error;
    ASSERT_TRUE(load(b, error, "Two.fxb")) << error;
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(1), "Second");
    EXPECT_EQ(processor.bank.name, "Two");
    EXPECT_EQ(processor.bankIndex, -1);
    EXPECT_TRUE(processor.bankModified);
    EXPECT_EQ(processor.currentTrim.load(), 1.0f);
    EXPECT_NEAR(processor.rawValues[volume]->load(), 7.5f, 1e-4f);
}

// The target's folder does not exist and is not created. Even so, the live volume of 9 is stored
// into program 0 before the write is tried, and the modified flag, cleared above, stays cleared.
TEST_F(BankFileTest, WritingStoresTheLiveValuesEvenWhenTheFileCannotBeWritten)
{
    const int volume = rowOf("Volume");
    auto* parameter = processor.parameters.getParameter(paramDef(volume).id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(9.0f));
    processor.bankModified = false;

    const auto target = folder.getChildFile("no such folder").getChildFile("Bank.fxb");
    processor.saveBankFile(target);
    EXPECT_FALSE(target.exists());
    EXPECT_FALSE(target.getParentDirectory().exists());
    EXPECT_NEAR(program(0).values[(size_t)volume], 9.0f, 1e-4f);
    EXPECT_FALSE(processor.bankModified);
}

// The old file is much larger than a bank, so a size equal to a fresh write shows it was replaced
// whole rather than overwritten in place; a single entry in the folder shows that no temporary
// file remains.
TEST_F(BankFileTest, WritingReplacesAnOldFileWhole)
{
    const auto target = file("Old.fxb");
    ASSERT_TRUE(target.replaceWithText(juce::String::repeatedString("old bank ", 20000)));
    processor.saveBankFile(target);
    EXPECT_EQ(target.getSize(), 47769);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
}
