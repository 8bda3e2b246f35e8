/*
 * Checks the factory bank built from embedded resources, and the parser that turns a
 * comma-separated table and a trims list into a bank. The helpers fetch the first factory bank,
 * read one program value by parameter name through findParam, and load a named resource as text,
 * giving an empty String when the lookup returns null. The tests cover the bank's shape and value
 * ranges, named programs and trims, the twenty identical programs at the end, the raw text of the
 * two resource files, edge cases of parseFactoryTable, and the resource lookup table.
 */
#include "core/Params.h"
#include "presets/Banks.h"

#include <VelkAssets.h>
#include <gtest/gtest.h>

using namespace Velk;

namespace
{
// Every test reads the front of factoryBanks(), and the first test asserts that the list holds
// exactly one bank.
const Bank& builtInBank()
{
    return factoryBanks().front();
}

float valueOf(const Patch& patch, const char* name)
{
    return patch.values[(size_t)findParam(name)];
}

juce::String resource(const char* name)
{
    int size = 0;
    // An unknown name returns null and sets size to 0, giving an empty String.
    // createStringFromData is bounded by size, so it does not rely on the zero byte that follows
    // the data.
    const char* data = VelkAssets::getNamedResource(name, size);
    return data == nullptr ? juce::String() : juce::String::createStringFromData(data, size);
}
} // namespace

TEST(BuiltInBank, HoldsOneBankOf128ProgramsOf82Values)
{
    ASSERT_EQ(factoryBanks().size(), 1u);
    EXPECT_EQ(builtInBank().name, "Velk (built in)");
    ASSERT_EQ(builtInBank().patches.size(), 128u);
    for (const auto& patch : builtInBank().patches)
    {
        // This is an ASSERT, so a short program stops the test before the range loop can index
        // past its values.
        ASSERT_EQ(patch.values.size(), (size_t)numParams) << patch.name;
        for (int row = 0; row < numParams; ++row)
        {
            const auto& def = paramDef(row);
            const float v = patch.values[(size_t)row];
            EXPECT_TRUE(v >= def.minValue && v <= def.maxValue) << patch.name << " " << def.name << " " << v;
        }
        const float wave = valueOf(patch, "LFO Wave");
        // A value equal to its own floor is a whole number. Together with the upper bound, the
        // stored wave is an integer no greater than 5.
        EXPECT_EQ(wave, std::floor(wave)) << patch.name;
        EXPECT_LE(wave, 5.0f) << patch.name;
    }
    // The same address on two calls shows that factoryBanks returns a reference to one stored
    // object.
    EXPECT_EQ(&factoryBanks(), &factoryBanks()); // built once
}

TEST(BuiltInBank, FirstProgramHoldsTheDefaults)
{
    const auto& astro = builtInBank().patches[0];
    EXPECT_EQ(astro.name, "AstroFloot");
    EXPECT_NEAR(astro.trim, 3.590f, 1e-6f);
    // The inherited rows must match each parameter's default within 1e-5. The extra rows, which
    // follow them, are checked exactly against the list below.
    for (int row = 0; row < numInheritedParams; ++row)
        EXPECT_NEAR(astro.values[(size_t)row], paramDef(row).defaultValue, 1e-5f) << paramDef(row).name;
    // numExtraParams must not exceed eight, the length of this list.
    const float extras[] = {0, 0, 0, 6, 3, 0, 6, 3};
    for (int i = 0; i < numExtraParams; ++i)
        EXPECT_EQ(astro.values[(size_t)(numInheritedParams + i)], extras[i]);
}

TEST(BuiltInBank, NamesTrimsAndFixedPrograms)
{
    const auto& patches = builtInBank().patches;
    const std::pair<int, const char*> names[] = {{1, "Biosphere Bells"},
                                                 {38, "TackyBell"},
                                                 {39, "ATM Mattalic Space H"},
                                                 {41, "ATM Spaceship Robot  H"},
                                                 {74, "SY Sputnik Keys  H"},
                                                 {75, "FireSide"},
                                                 {98, "TheMadness"},
                                                 {100, "DefaultSine"},
                                                 {107, "DefaultNonFilterSweep"}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(patches[(size_t)index].name, juce::String(name));
    // Program 99's name is checked only by its length, which is six characters.
    EXPECT_EQ(patches[99].name.length(), 6);

    const std::pair<int, float> trims[] = {{0, 3.590f}, {4, 20.011f}, {5, 36.144f}, {24, 12.428f}};
    for (const auto& [index, trim] : trims)
        EXPECT_NEAR(patches[(size_t)index].trim, trim, 1e-5f);

    // For programs 108 to 127, every inherited row not named here must be exactly 0.
    const std::pair<const char*, float> startingPoint[] = {
        {"Harmonic 1 B", 8.14999f},  {"Harmonic 2 B", 3.0f},
        {"Harmonic 8 A", 0.05f},     {"Harmonic 8 B", 0.1f},
        {"Harmonic 16 A", 0.05f},    {"Octave", 5.8f},
        {"Wave Env Attack", -1.0f},  {"Wave Env Amount", 1.0f},
        {"Filter Cutoff 1", 10.0f},  {"Filter Cutoff 2", 7.45058e-08f},
        {"Filter Shift 1", 3.35f},   {"Filter Shift 2", 1.25f},
        {"Filter Env Amount", 1.0f}, {"LFO Delay", 16.48f},
        {"Fazor Rate", 5.0f},        {"Fazor Freq", 8.0f},
        {"Fazor Width", 5.0f},       {"Eko Delay", 1.0f},
        {"Eko Mix", 0.05f},          {"Reverb Size", 5.0f},
        {"Reverb Width", 5.0f},      {"Reverb Damp", 5.0f},
        {"Reverb Mix", -5.0f},       {"Amp Attack", -1.0f},
        {"Amp Sustain", 7.6f},       {"Volume", 4.35001f},
        {"LFO Rate", 5.0f},          {"Vibrato Rate", -1.852f}};
    for (size_t i = 108; i < 128; ++i)
    {
        const auto& patch = patches[i];
        EXPECT_EQ(patch.name, "StartingPoint");
        EXPECT_NEAR(patch.trim, 1.389f, 1e-6f);
        for (int row = 0; row < numInheritedParams; ++row)
        {
            float expected = 0.0f;
            // When several names map to a row, the last match wins. A name that matches no row
            // sets nothing.
            for (const auto& [name, value] : startingPoint)
                if (findParam(name) == row)
                    expected = value;
            // This is an exact float comparison, so a listed value such as 7.45058e-08f must equal
            // the stored float bit for bit.
            EXPECT_EQ(patch.values[(size_t)row], expected) << paramDef(row).name;
        }
    }
}

// The table uses LF only and has 128 lines of 75 comma-separated fields: a name, then 74 values.
// Each value must hold at most six significant mantissa digits and only digits, '.', '-' or 'e'.
TEST(BuiltInBank, ResourceFilesHaveTheirTextForms)
{
    const auto table = resource("factory_csv");
    ASSERT_TRUE(table.endsWithChar('\n'));
    EXPECT_FALSE(table.containsChar('\r'));
    juce::StringArray lines;
    // Dropping the final newline stops addTokens from adding an empty 129th line, because
    // addTokens keeps empty tokens.
    lines.addTokens(table.dropLastCharacters(1), "\n", "");
    ASSERT_EQ(lines.size(), 128);
    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens(line, ",", "");
        ASSERT_EQ(fields.size(), 75) << line;
        for (int f = 1; f < fields.size(); ++f)
        {
            // For "-7.45058e-08", the text before the 'e' is "-7.45058", which leaves the digits
            // "745058": six. For "0.05", the digits "005" trim to "5": one.
            const auto digits =
                fields[f].upToFirstOccurrenceOf("e", false, false).retainCharacters("0123456789");
            EXPECT_LE(digits.trimCharactersAtStart("0").length(), 6) << fields[0] << " field " << f;
            EXPECT_TRUE(fields[f].containsOnly("0123456789.-e")) << fields[f];
        }
    }

    const auto trims = resource("trims_factory_txt");
    // The trims file separates lines with CR LF and has no line break after the last line.
    EXPECT_FALSE(trims.endsWithChar('\n'));
    juce::StringArray trimLines;
    trimLines.addTokens(trims, "\n", "");
    ASSERT_EQ(trimLines.size(), 128);
    for (int i = 0; i < trimLines.size(); ++i)
    {
        auto t = trimLines[i];
        // Splitting on LF leaves the CR on every line except the last, so only those lines lose
        // their last character.
        if (i + 1 < trimLines.size())
        {
            EXPECT_TRUE(t.endsWithChar('\r')) << i; // CR LF between lines
            t = t.dropLastCharacters(1);
        }
        EXPECT_TRUE(t.containsOnly("0123456789.")) << t;
        // Each trim has exactly three digits after the point, as in "3.590".
        EXPECT_EQ(t.fromFirstOccurrenceOf(".", false, false).length(), 3) << t;
    }
}

TEST(FactoryTableParsing, FieldsLinesAndTrims)
{
    // An empty field reads 0; a short line takes the defaults; exponents are read.
    const auto bank = parseFactoryTable("One,1,,2\n \t \nTwo,7.45058e-08\n\nThree,abc\n", "2.5\r\n\r\n");
    // The white-space line and the empty line add no programs, so "Three" is the third program.
    ASSERT_EQ(bank.patches.size(), 3u);
    const auto& one = bank.patches[0];
    EXPECT_EQ(one.name, "One");
    EXPECT_EQ(one.values[0], 1.0f);
    EXPECT_EQ(one.values[1], 0.0f);
    EXPECT_EQ(one.values[2], 2.0f);
    // Rows past the last field take the parameter default, whereas an empty field reads 0.
    for (int row = 3; row < numParams; ++row)
        EXPECT_EQ(one.values[(size_t)row], paramDef(row).defaultValue);
    EXPECT_FLOAT_EQ(bank.patches[1].values[0], 7.45058e-08f);
    EXPECT_EQ(bank.patches[2].values[0], 0.0f); // no number: 0

    // The white-space line takes no trim: each program takes the trim of its own position.
    EXPECT_EQ(one.trim, 2.5f);
    EXPECT_EQ(bank.patches[1].trim, 1.0f); // empty trims line
    EXPECT_EQ(bank.patches[2].trim, 1.0f); // list too short

    // Fields past the 83rd are ignored; a trailing comma is an empty last field; names are verbatim.
    juce::String line = " Long  name ";
    // This builds " Long  name ,1,2,...,90". The 82nd value field holds 82 and lands in
    // values[81]; fields after it are dropped.
    for (int i = 0; i < 90; ++i)
        line << "," << (i + 1);
    const auto longOne = parseFactoryTable(line + "\nTail,5,\n", "");
    EXPECT_EQ(longOne.patches[0].name, " Long  name ");
    EXPECT_EQ(longOne.patches[0].values[81], 82.0f);
    // For "Tail,5,", values[0] is 5, the empty last field gives values[1] = 0, and values[2]
    // onward take the defaults.
    EXPECT_EQ(longOne.patches[1].values[1], 0.0f);
    EXPECT_EQ(longOne.patches[1].values[2], paramDef(2).defaultValue);
}

// A null name, an empty name or an unknown name all return null and reset size to 0. Lookup names
// use '_' where the file name has '.'.
TEST(Resources, LookupsByName)
{
    int size = -1;
    EXPECT_EQ(VelkAssets::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(VelkAssets::getNamedResource("", size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(VelkAssets::getNamedResource("factory.csv", size), nullptr);
    EXPECT_EQ(size, 0);
    const char* table = VelkAssets::getNamedResource("factory_csv", size);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(size, (int)VelkAssets::factory_csvSize);
    // A zero byte sits just past the last byte counted by size.
    EXPECT_EQ(table[size], 0); // followed by a terminating zero
    EXPECT_EQ(juce::String(VelkAssets::getNamedResourceOriginalFilename("trims_factory_txt")),
              "trims_factory.txt");
    EXPECT_EQ(VelkAssets::getNamedResourceOriginalFilename("nothing_here"), nullptr);
}

TEST(Resources, ListedInTheirOrderWithTheirFileNames)
{
    const char* files[] = {"Dromo_Bslider.png",    "Dromo_OScilBG.png",        "Dromo_OscilGrid.png",
                           "Dromo_OscilRing.png",  "Dromo_PitchSlideKnob.png", "Dromo_WaveSel1.png",
                           "Dromo_background.png", "Dromo_hslider_med.png",    "Dromo_knob_med.png",
                           "Dromo_knob_sm.png",    "Dromo_vslider_med.png",    "Dromo_xslider.png",
                           "factory.csv",          "trims_factory.txt"};
    ASSERT_EQ(VelkAssets::namedResourceListSize, (int)std::size(files));
    for (int i = 0; i < VelkAssets::namedResourceListSize; ++i)
    {
        // A resource's lookup name is its file name with every '.' replaced by '_', e.g.
        // "factory.csv" becomes "factory_csv".
        const juce::String name = juce::String(files[i]).replace(".", "_");
        EXPECT_EQ(juce::String(VelkAssets::namedResourceList[i]), name) << i;
        EXPECT_EQ(juce::String(VelkAssets::originalFilenames[i]), files[i]) << i;
        int size = 0;
        EXPECT_NE(VelkAssets::getNamedResource(name.toRawUTF8(), size), nullptr) << name;
        EXPECT_GT(size, 0) << name;
    }
}
