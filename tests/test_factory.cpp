/*
 * Tests the factory bank and the tools that build it. The character classifiers are checked
 * against hand-built patches and against the counts of the built-in bank. The text-library parser
 * must reproduce the embedded table and trims resources, and must report each kind of mistake.
 * Every designed program is rendered and measured. Test patches come from patchWith, which starts
 * from parameter defaults with modulation zeroed, so each case differs only in the roles it names.
 * The sound tests share one reference loudness, taken once from program 0.
 */
#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "presets/Banks.h"
#include "randomise/Character.h"
#include "tools/factory/Audition.h"
#include "tools/factory/LibrarySource.h"

#include <VelkAssets.h>
#include <gtest/gtest.h>

using namespace Velk;
using Randomise::Character;

namespace
{
// Looks up an embedded resource by its generated name; the lookup fills size, and a missing
// resource gives an empty string, so it shows up as a mismatch in the comparing test.
juce::String factoryResource(const char* name)
{
    int size = 0;
    const char* data = VelkAssets::getNamedResource(name, size);
    return data == nullptr ? juce::String() : juce::String::createStringFromData(data, size);
}

// The library text is read from the source tree through the build-time VELK_SOURCE_DIR, not from
// the binary.
juce::File librarySource()
{
    return juce::File(VELK_SOURCE_DIR).getChildFile("tools/factory/library.txt");
}

// The built-in bank is the first of factoryBanks(); its patches are indexed by table line minus
// one.
const std::vector<Patch>& factory()
{
    return factoryBanks().front().patches;
}

// A patch of defaults with some roles set.
std::vector<float> patchWith(std::initializer_list<std::pair<int, float>> roles)
{
    // Every row starts at its parameter default, so any role a case leaves out matches a fresh
    // patch.
    std::vector<float> values((size_t)numParams);
    for (int row = 0; row < numParams; ++row)
        values[(size_t)row] = paramDef(row).defaultValue;
    // Neutral modulation unless a case sets it.
    values[(size_t)ids()[Role::lfoToWave]] = 0.0f;
    values[(size_t)ids()[Role::waveEnvAmount]] = 0.0f;
    values[(size_t)ids()[Role::vibratoAmount]] = 0.0f;
    // Overrides apply in list order, so a role named twice keeps its last value.
    for (const auto& [role, v] : roles)
        values[(size_t)ids()[role]] = v;
    return values;
}
} // namespace

// ------------------------------------------------------------- characters

TEST(Character, RulesDecideInOrder)
{
    // Each case gives the expected result of both classifiers, and its text is printed on failure
    // to identify the row.
    struct Case
    {
        const char* what;
        std::vector<float> values;
        Character basic, classified;
    };
    using namespace Role;
    // Pairs of rows sit either side of a threshold: octave 4.9 against 5, vibrato 0.01 against
    // 0.009, release 5 against 6.5, wave decay 6 against 6.5. In these cases classify differs from
    // basicCharacter only by turning Pad into Morph, and a bell with the same wave envelope stays
    // Bell.
    const Case cases[] = {
        {"attack 2.5 is not below 2.5", patchWith({{ampAttack, 2.5f}, {ampSustain, 2}, {octave, 5}}),
         Character::Keys, Character::Keys},
        {"bell whatever the octave", patchWith({{ampAttack, 1}, {ampSustain, 1}, {octave, 0}}),
         Character::Bell, Character::Bell},
        {"bass at step 1", patchWith({{ampAttack, 1}, {ampSustain, 5}, {octave, 4.9f}}), Character::Bass,
         Character::Bass},
        {"step 2 is no bass", patchWith({{ampAttack, 1}, {ampSustain, 5}, {octave, 5}}), Character::Keys,
         Character::Keys},
        {"step boundary moved down", patchWith({{ampAttack, 1}, {ampSustain, 5}, {octave, 4.99976f}}),
         Character::Keys, Character::Keys},
        {"slow attack", patchWith({{ampAttack, 4}, {ampSustain, 5}, {octave, 5}}), Character::Pad,
         Character::Pad},
        {"moving pad", patchWith({{ampAttack, 4}, {octave, 5}, {waveEnvAmount, 10}, {waveAttack, 5}}),
         Character::Pad, Character::Morph},
        {"moving bell stays a bell",
         patchWith({{ampAttack, 1}, {ampSustain, 1}, {waveEnvAmount, 10}, {waveAttack, 5}}), Character::Bell,
         Character::Bell},
        {"lead", patchWith({{ampAttack, 3}, {ampSustain, 6}, {ampRelease, 5}, {vibratoAmount, 0.01f}}),
         Character::Lead, Character::Lead},
        {"too little vibrato",
         patchWith({{ampAttack, 3}, {ampSustain, 6}, {ampRelease, 5}, {vibratoAmount, 0.009f}}),
         Character::Keys, Character::Keys},
        {"long release",
         patchWith({{ampAttack, 3}, {ampSustain, 6}, {ampRelease, 6.5f}, {vibratoAmount, 0.01f}}),
         Character::Pad, Character::Pad},
        {"LFO on the wave", patchWith({{ampAttack, 3}, {ampSustain, 6}, {ampRelease, 6.5f}, {lfoToWave, 5}}),
         Character::Pad, Character::Morph},
        {"short wave envelope",
         patchWith({{ampAttack, 5}, {waveEnvAmount, 5}, {waveAttack, 2}, {waveDecay, 6}}), Character::Pad,
         Character::Pad},
        {"long wave decay",
         patchWith({{ampAttack, 5}, {waveEnvAmount, 5}, {waveAttack, 2}, {waveDecay, 6.5f}}), Character::Pad,
         Character::Morph},
    };
    // Both classifiers get the same raw value vector, so each case exercises them on identical
    // input.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Randomise::basicCharacter(c.values), c.basic) << c.what;
        EXPECT_EQ(Randomise::classify(c.values), c.classified) << c.what;
    }
    // With everything else at defaults and the other modulation zeroed, isModulated flips between
    // lfoToWave 4.99 and 5.
    EXPECT_TRUE(Randomise::isModulated(patchWith({{Role::lfoToWave, 5}})));
    EXPECT_FALSE(Randomise::isModulated(patchWith({{Role::lfoToWave, 4.99f}})));
}

TEST(Character, CountsOfTheBuiltInBank)
{
    // Seven slots indexed by the enum's integer value; the expected counts in each group sum to
    // 128, one per bank line.
    int basic[7] = {}, classified[7] = {}, modulated = 0;
    for (const auto& patch : factory())
    {
        ++basic[(int)Randomise::basicCharacter(patch.values)];
        ++classified[(int)Randomise::classify(patch.values)];
        modulated += Randomise::isModulated(patch.values) ? 1 : 0;
    }
    EXPECT_EQ(basic[(int)Character::Pad], 36);
    EXPECT_EQ(basic[(int)Character::Keys], 46);
    EXPECT_EQ(basic[(int)Character::Bell], 20);
    EXPECT_EQ(basic[(int)Character::Bass], 24);
    EXPECT_EQ(basic[(int)Character::Lead], 2);
    EXPECT_EQ(modulated, 79);
    // Compared with the basic counts, Pad drops from 36 to 9 and Morph takes the other 27; the
    // other characters are unchanged.
    EXPECT_EQ(classified[(int)Character::Pad], 9);
    EXPECT_EQ(classified[(int)Character::Keys], 46);
    EXPECT_EQ(classified[(int)Character::Bell], 20);
    EXPECT_EQ(classified[(int)Character::Bass], 24);
    EXPECT_EQ(classified[(int)Character::Lead], 2);
    EXPECT_EQ(classified[(int)Character::Morph], 27);

    EXPECT_EQ(Randomise::classify(factory()[0].values), Character::Bass); // AstroFloot
    EXPECT_TRUE(Randomise::isModulated(factory()[0].values));
    EXPECT_EQ(Randomise::classify(factory()[108].values), Character::Keys); // StartingPoint
    EXPECT_FALSE(Randomise::isModulated(factory()[108].values));
}

// ------------------------------------------------------------- the source

TEST(FactorySource, CommittedTableIsWhatTheSourceGives)
{
    // The full path is printed on failure because the source directory is fixed at build time.
    ASSERT_TRUE(librarySource().existsAsFile()) << librarySource().getFullPathName();
    const auto library = Factory::parseLibrary(librarySource().loadFileAsString());
    ASSERT_TRUE(library.errors.isEmpty()) << library.errors.joinIntoString("\n");
    // The embedded table must equal, character for character, what the parser produces from the
    // current library.txt.
    EXPECT_EQ(Factory::tableText(library), factoryResource("factory_csv"))
        << "run tools/factory/make_library.sh after editing library.txt";

    // The fixed trims of the source are the ones in the trims list.
    const auto trims = juce::StringArray::fromLines(factoryResource("trims_factory_txt"));
    // One trim per program in table order, so trims[i] lines up with library.programs[i].
    ASSERT_EQ(trims.size(), Factory::numPrograms);
    for (int i = 0; i < Factory::numPrograms; ++i)
    {
        const auto& program = library.programs[(size_t)i];
        // Only fixed trims must match exactly, compared as three-decimal text; every trim, fixed
        // or not, must lie within 0.21 to 36.144.
        if (program.fixedTrim)
        {
            EXPECT_EQ(trims[i], juce::String(program.trim, 3)) << program.name;
        }
        EXPECT_GE(trims[i].getFloatValue(), 0.21f) << program.name;
        EXPECT_LE(trims[i].getFloatValue(), 36.144f) << program.name;
    }
}

TEST(FactorySource, ReadsProgramsTemplatesAndRecipes)
{
    // The source mixes a template, a single program, a program range, quoted names with double
    // spaces and trailing # comments.
    juce::String text = "template soft  # a comment\n"
                        "  B: saw 8 slope 1 upto 3\n"
                        "  Amp: attack -1, sustain 7.6\n"
                        "program 1 \"First  one\"\n"
                        "  like soft\n"
                        "  trim 2.5\n"
                        "  Filter: cutoff 2 7.45058e-08, resonance 2\n"
                        "  Octave 5.8, Volume 4.35001\n"
                        "program 2..128 \"Rest\"\n"
                        "  like \"First  one\"\n"
                        "  A: 10 # only harmonic 1\n";
    const auto library = Factory::parseLibrary(text);
    ASSERT_TRUE(library.errors.isEmpty()) << library.errors.joinIntoString("\n");
    const auto& first = library.programs[0];
    EXPECT_EQ(first.name, "First  one");
    EXPECT_TRUE(first.fixedTrim);
    EXPECT_EQ(first.trim, 2.5f);
    auto value = [](const Factory::Program& p, const char* name)
    { return p.values[(size_t)findParam(name)]; };
    // "saw 8 slope 1 upto 3" gives harmonic n the value 8/n up to n = 3, here 8, 4 and 8/3, and
    // leaves harmonic 4 at 0.
    EXPECT_FLOAT_EQ(value(first, "Harmonic 1 B"), 8.0f);
    EXPECT_FLOAT_EQ(value(first, "Harmonic 3 B"), 8.0f / 3.0f);
    EXPECT_EQ(value(first, "Harmonic 4 B"), 0.0f);
    EXPECT_EQ(value(first, "Amp Attack"), -1.0f);
    EXPECT_EQ(value(first, "LFO Rate"), paramDef(findParam("LFO Rate")).defaultValue); // untouched: default

    // The range 2..128 fills indices 1 to 127 with one program, so index 127 is its last copy.
    const auto& last = library.programs[127];
    EXPECT_EQ(last.name, "Rest");
    EXPECT_FALSE(last.fixedTrim); // "like" copies values, not the trim
    // Its own A line sets harmonic 1 A to 10 and leaves harmonic 2 A at 0, while the B harmonics
    // still come from the copied first program.
    EXPECT_EQ(value(last, "Harmonic 1 A"), 10.0f);
    EXPECT_EQ(value(last, "Harmonic 2 A"), 0.0f);
    EXPECT_FLOAT_EQ(value(last, "Harmonic 2 B"), 4.0f);

    // The first table line is the first program; values are written to six significant digits, so
    // 8/3 becomes 2.66667 and 7.45058e-08 keeps its exponent form.
    const auto line = Factory::tableText(library).upToFirstOccurrenceOf("\n", false, false);
    EXPECT_TRUE(line.startsWith("First  one,"));
    EXPECT_TRUE(line.contains(",7.45058e-08,"));
    EXPECT_TRUE(line.contains(",2.66667,"));
    EXPECT_TRUE(line.contains(",4.35001,"));
    // Trims are written with three decimals and joined by CRLF, with no line ending after the
    // last.
    EXPECT_EQ(Factory::trimsText({3.59f, 1.0f, 36.144f}), "3.590\r\n1.000\r\n36.144");
}

TEST(FactorySource, ReportsMistakesByLine)
{
    // Each case appends programs 2..128, so the only error left is the one the case plants;
    // messages are matched as substrings.
    const juce::String fill = "program 2..128 \"Rest\"\n";
    // A like must name a program defined above it, so naming the later "Rest" fails the same way
    // as naming nothing that exists.
    const std::pair<juce::String, const char*> cases[] = {
        {"program 1 \"X\"\n  Amp: attack 20\n" + fill, "line 1: Amp Attack is outside its range"},
        {"program 1 \"X\"\n  Korus: shift 0.10001\n" + fill, "outside its range"},
        {"program 1 \"X\"\n  Bogus 3\n" + fill, "line 2: no parameter"},
        {"program 1 \"X\"\n  Volume loud\n" + fill, "not a number"},
        {"program 1 \"X\"\n  LFO: wave 2.5\n" + fill, "whole number"},
        {"program 1 \"X\"\n  LFO: wave 6\n" + fill, "whole number"},
        {"program 1 \"X\"\n  A: 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8\n" + fill, "more than 16"},
        {"program 1 \"X\"\n  like nothing\n" + fill, "line 2: nothing earlier"},
        {"program 1 \"X\"\n  Volume 3\n  like \"Rest\"\n" + fill, "nothing earlier"},
        {"program 1 \"A,B\"\n" + fill, "comma"},
        {"program 0 \"X\"\n" + fill, "within 1..128"},
        {"program 1 \"X\"\nprogram 1 \"Y\"\n" + fill, "line 2: table line 1 is already given"},
        {"program 1 \"X\"\nprogram 2..127 \"Rest\"\n", "table line 128 has no program"},
        {"Volume 3\n", "outside any program"},
    };
    for (const auto& [text, message] : cases)
    {
        const auto errors = Factory::parseLibrary(text).errors.joinIntoString("\n");
        EXPECT_TRUE(errors.contains(message)) << message << "\ngot: " << errors;
    }
}

TEST(FactorySource, DesignedProgramsAreNoNearCopies)
{
    // Lines 2 to 100 are each designed; any two differ in at least ten
    // parameters by more than 2 % of the parameter's range.
    const auto& patches = factory();
    for (size_t a = 1; a < 100; ++a)
        for (size_t b = a + 1; b < 100; ++b)
        {
            int different = 0;
            // Only the first numInheritedParams rows count toward the difference.
            for (int row = 0; row < numInheritedParams; ++row)
            {
                const auto& def = paramDef(row);
                // The threshold scales with each parameter's range; for a range of 0 to 10 a
                // difference must exceed 0.2.
                if (std::abs(patches[a].values[(size_t)row] - patches[b].values[(size_t)row]) >
                    0.02f * (def.maxValue - def.minValue))
                    ++different;
            }
            EXPECT_GE(different, 10) << patches[a].name << " / " << patches[b].name;
        }
}

// --------------------------------------------------------------- the sound

namespace
{
Factory::Take playProgram(int index)
{
    // The callback selects the program on the processor that audition plays; the returned Take
    // carries finiteness, peak and loudness.
    return Factory::audition([index](VelkProcessor& p) { p.setCurrentProgram(index); });
}

double commonLoudness()
{
    // A function-local static, so program 0 is rendered once on first use and every parameterised
    // case reuses its loudness.
    static const double loudness = playProgram(0).loudness; // AstroFloot at its trim
    return loudness;
}
} // namespace

class FactoryProgram : public ::testing::TestWithParam<int>
{
};

// Every program as the built-in bank holds it, with its trim: finite, inside
// +-1, sounding, and as loud as AstroFloot within 1 dB. The twenty copies of
// StartingPoint are one program; it is plain by definition and only has to sound.
TEST_P(FactoryProgram, SoundsAtTheCommonLoudness)
{
    const int index = GetParam();
    const auto& patch = factory()[(size_t)index];
    const auto take = playProgram(index);
    // An assertion rather than an expectation, because peak and loudness mean nothing once the
    // output is not finite.
    ASSERT_TRUE(take.finite) << patch.name;
    EXPECT_LE(take.peak, 0.95f) << patch.name; // the output saturation is not pushed into clipping
    // A peak above 0.05 is how sounding is checked.
    EXPECT_GT(take.peak, 0.05f) << patch.name;
    // StartingPoint is allowed 3 dB from the reference instead of 1.
    if (patch.name != "StartingPoint")
        EXPECT_NEAR(take.loudness, commonLoudness(), 1.0) << patch.name;
    else
        EXPECT_NEAR(take.loudness, commonLoudness(), 3.0) << patch.name;
}

// The range is half-open: indices 0 to 108, 109 programs, ending at the first StartingPoint line;
// test names are one-based, Line1 to Line109.
INSTANTIATE_TEST_SUITE_P(BuiltInBank, FactoryProgram, ::testing::Range(0, 109),
                         [](const ::testing::TestParamInfo<int>& line)
                         { return "Line" + std::to_string(line.param + 1); });
