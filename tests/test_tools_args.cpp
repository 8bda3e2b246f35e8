// The command-line tools' arguments: every value they cannot use is refused
// with a message that names the argument.
#include "tools/args/Numbers.h"
#include "tools/randomise/Arguments.h"
#include "tools/render/Arguments.h"
#include "tools/render/WavStream.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VelkTools;

namespace
{
// Builds a juce::StringArray in the order given; an empty list gives an empty array, which the
// last render case uses to reach the missing -o message.
juce::StringArray argsOf(std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* s : list)
        a.add(s);
    return a;
}
} // namespace

// Each text is parsed both as a whole number and as a real number in -10 to 10, so one table shows
// where the two readers differ, e.g. "3.9" and "1e1" are real but not whole.
TEST(ToolArguments, NumbersAreReadWholeInRangeAndFinite)
{
    struct Case
    {
        const char* text;
        // whole and real are the expected results of wholeNumber and realNumber; value is what
        // each stores when it accepts.
        bool whole, real;
        // For accepted whole numbers this is always integral, so the int64 cast at the check is
        // exact.
        double value;
    };
    // Whole numbers from -10 to 10, reals from -10 to 10.
    const Case cases[] = {
        {"3", true, true, 3},
        {"-3", true, true, -3},
        {"+3", true, true, 3},
        {"0", true, true, 0},
        {"10", true, true, 10},
        {"11", false, false, 0},
        {"3.9", false, true, 3.9},
        {"3.", false, true, 3},
        {".5", false, true, 0.5},
        {"1e1", false, true, 10},
        {"abc", false, false, 0},
        {"", false, false, 0},
        {" 3", false, false, 0},
        {"3 ", false, false, 0},
        {"3x", false, false, 0},
        {"0x3", false, false, 0},
        {"nan", false, false, 0},
        {"inf", false, false, 0},
        {"-inf", false, false, 0},
        {"1e400", false, false, 0},
        {"-", false, false, 0},
        {".", false, false, 0},
        {"1e", false, false, 0},
        {"4294967297", false, false, 0},
        {"99999999999999999999", false, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // 77 lies outside -10 to 10, so a refused parse that wrote anything would show up as a
        // changed value rather than a plausible one.
        juce::int64 w = 77;
        double r = 77;
        EXPECT_EQ(wholeNumber(c.text, -10, 10, w), c.whole);
        EXPECT_EQ(realNumber(c.text, -10, 10, r), c.real);
        // A refused text must leave the output as it was: e.g. "11" fails both readers and both
        // variables stay 77.
        EXPECT_EQ(w, c.whole ? (juce::int64)c.value : 77);
        EXPECT_EQ(r, c.real ? c.value : 77);
    }
    juce::int64 w = 0;
    // The full int64 range checks the readers at the type's own ends: the minimum and maximum are
    // accepted exactly, and one past the maximum is expected to be refused rather than wrapped.
    const auto lo = std::numeric_limits<juce::int64>::min(), hi = std::numeric_limits<juce::int64>::max();
    EXPECT_TRUE(wholeNumber("-9223372036854775808", lo, hi, w));
    EXPECT_EQ(w, lo);
    EXPECT_TRUE(wholeNumber("9223372036854775807", lo, hi, w));
    EXPECT_EQ(w, hi);
    EXPECT_FALSE(wholeNumber("9223372036854775808", lo, hi, w));
}

TEST(ToolArguments, RenderLengthsAreCountedIn64BitsAndFitAWavFile)
{
    // 3000 s at 768000 Hz is 2,304,000,000 samples, beyond the int32 maximum of 2,147,483,647, so
    // the count must be 64-bit.
    EXPECT_EQ(renderSamples(3000.0, 768000.0), 2304000000LL);
    EXPECT_EQ(renderSamples(3600.0, 768000.0), 2764800000LL);
    // 1/3 s at 44100 Hz gives exactly 14700; NaN, zero and negative lengths give 0, and an
    // enormous length is clamped to the int64 maximum.
    EXPECT_EQ(renderSamples(1.0 / 3.0, 44100.0), 14700);
    EXPECT_EQ(renderSamples(0.0, 44100.0), 0);
    EXPECT_EQ(renderSamples(std::numeric_limits<double>::quiet_NaN(), 44100.0), 0);
    EXPECT_EQ(renderSamples(-1.0, 44100.0), 0);
    EXPECT_EQ(renderSamples(1e300, 768000.0), std::numeric_limits<juce::int64>::max());
    // The file's sizes: the framework's header and 6 bytes per stereo 24-bit
    // sample, within 32 bits for the longest, not for one sample more.
    EXPECT_LE(96 + 6 * maxWavSamples, 0xFFFFFFFFLL);
    // One sample more than maxWavSamples takes the file past 0xFFFFFFFF bytes, so maxWavSamples is
    // the exact limit at 6 bytes a sample.
    EXPECT_GT(96 + 6 * (maxWavSamples + 1), 0xFFFFFFFFLL);
    // The label is passed through unchanged as the message's start; an infinite length is refused
    // with the same 3600-second message.
    EXPECT_EQ(lengthRefusal("--midi: the file and --tail", 3600.5, 44100.0),
              "--midi: the file and --tail: more than 3600 seconds together");
    EXPECT_EQ(lengthRefusal("--midi: the file and --tail", std::numeric_limits<double>::infinity(), 44100.0),
              "--midi: the file and --tail: more than 3600 seconds together");
    // Exactly maxWavSamples at 768000 Hz gives an empty string, i.e. accepted; one sample more is
    // refused.
    EXPECT_EQ(lengthRefusal("x", (double)maxWavSamples / 768000.0, 768000.0), "");
    EXPECT_NE(lengthRefusal("x", (double)(maxWavSamples + 1) / 768000.0, 768000.0), "");
}

TEST(ToolArguments, RenderRefusesWhatItCannotUse)
{
    struct Case
    {
        // An empty error string means the arguments are expected to be accepted.
        std::initializer_list<const char*> args;
        juce::String error;
    };
    // The WAV-size cases pin the rate-dependent limit: at 768000 Hz, 932 + 0.06 s passes and 932 +
    // 0.07 s fails; at 198841 Hz a full 3600 s fits, at 198842 Hz it no longer does. With --midi
    // the same 3000 s at 768000 Hz passes the parse, so the combined length is not checked here
    // for that option.
    const Case cases[] = {
        {{"-o", "x.wav"}, ""},
        {{"--program", "abc", "-o", "x.wav"},
         "--program: \"abc\" is not a whole number from 1 to 1073741824"},
        {{"--program", "3.9", "-o", "x.wav"},
         "--program: \"3.9\" is not a whole number from 1 to 1073741824"},
        {{"--program", "4294967297", "-o", "x.wav"},
         "--program: \"4294967297\" is not a whole number from 1 to 1073741824"},
        {{"--program", "0", "-o", "x.wav"}, "--program: \"0\" is not a whole number from 1 to 1073741824"},
        {{"--note", "128", "-o", "x.wav"}, "--note: \"128\" is not a whole number from 0 to 127"},
        {{"--note", "60x", "-o", "x.wav"}, "--note: \"60x\" is not a whole number from 0 to 127"},
        {{"--trim", "0.5", "-o", "x.wav"}, "--trim: \"0.5\" is not a number from 1 to 6"},
        {{"--trim", "nan", "-o", "x.wav"}, "--trim: \"nan\" is not a number from 1 to 6"},
        {{"--seconds", "1e400", "-o", "x.wav"}, "--seconds: \"1e400\" is not a number from 0 to 3600"},
        {{"--tail", "-1", "-o", "x.wav"}, "--tail: \"-1\" is not a number from 0 to 3600"},
        {{"--rate", " 44100", "-o", "x.wav"}, "--rate: \" 44100\" is not a number from 8000 to 768000"},
        {{"--block", "0", "-o", "x.wav"}, "--block: \"0\" is not a whole number from 1 to 65536"},
        {{"--notes", "hum", "-o", "x.wav"},
         "--notes: no note script \"hum\" (held, chord, arpeggio or nine)"},
        {{"--seconds", "3000", "--tail", "601", "-o", "x.wav"},
         "--seconds and --tail: more than 3600 seconds together"},
        // A WAV file's sizes are 32-bit: the longest render depends on the rate.
        {{"--seconds", "3000", "--tail", "0", "--rate", "768000", "-o", "x.wav"},
         "--seconds and --tail: more than a WAV file holds at 768000 Hz (at most 932.06 seconds together)"},
        {{"--seconds", "932", "--tail", "0.07", "--rate", "768000", "-o", "x.wav"},
         "--seconds and --tail: more than a WAV file holds at 768000 Hz (at most 932.06 seconds together)"},
        {{"--seconds", "932", "--tail", "0.06", "--rate", "768000", "-o", "x.wav"}, ""},
        {{"--seconds", "3600", "--tail", "0", "--rate", "198841", "-o", "x.wav"}, ""},
        {{"--seconds", "3599", "--tail", "1", "--rate", "198842", "-o", "x.wav"},
         "--seconds and --tail: more than a WAV file holds at 198842 Hz (at most 3599.98 seconds together)"},
        {{"--seconds", "3000", "--tail", "0", "--rate", "768000", "--midi", "m.mid", "-o", "x.wav"}, ""},
        {{"-o", "x.wav", "--program"}, "--program needs a value"},
        {{"--bogus", "1", "-o", "x.wav"}, "unknown option \"--bogus\""},
        {{"x.wav"}, "unknown argument \"x.wav\""},
        {{}, "-o: no WAV file to write"},
    };
    for (const auto& c : cases)
    {
        // A fresh RenderArguments per case keeps values from one case out of the next.
        RenderArguments a;
        const auto args = argsOf(c.args);
        // The joined argument line names the failing case in the test output.
        SCOPED_TRACE(args.joinIntoString(" "));
        EXPECT_EQ(parseRenderArguments(args, a), c.error);
    }

    // One accepted parse with every option shows each value landing in its field; --note is stored
    // as root and --block as blockSize.
    RenderArguments a;
    ASSERT_EQ(parseRenderArguments(
                  argsOf({"--program", "7",         "--trim",  "2.5",         "--note", "48",     "--notes",
                          "chord",     "--seconds", "0.5",     "--tail",      "0",      "--rate", "48000",
                          "--block",   "64",        "--patch", "p.velkpatch", "-o",     "x.wav"}),
                  a),
              "");
    EXPECT_EQ(a.program, 7);
    EXPECT_EQ(a.trim, 2.5);
    EXPECT_EQ(a.root, 48);
    EXPECT_EQ(a.notes, "chord");
    EXPECT_EQ(a.seconds, 0.5);
    EXPECT_EQ(a.tail, 0.0);
    EXPECT_EQ(a.rate, 48000.0);
    EXPECT_EQ(a.blockSize, 64);
    EXPECT_EQ(a.patchPath, "p.velkpatch");
    EXPECT_EQ(a.outPath, "x.wav");
    // --help alone is accepted with no -o and only sets the help flag.
    RenderArguments help;
    EXPECT_EQ(parseRenderArguments(argsOf({"--help"}), help), "");
    EXPECT_TRUE(help.help);
}

TEST(ToolArguments, RandomiseRefusesWhatItCannotUse)
{
    struct Case
    {
        // An empty error again means accepted.
        std::initializer_list<const char*> args;
        juce::String error;
    };
    // The seed takes any 64-bit whole number, so its message gives no range and 2^64
    // (18446744073709551616) is refused; --generate, --vary and --crossbreed exclude each other,
    // and --crossbreed alone gets past the mode check to the missing -o message.
    const Case cases[] = {
        {{"--generate", "Bell", "-o", "x"}, ""},
        {{"--generate", "Bell", "--seed", "abc", "-o", "x"},
         "--seed: \"abc\" is not a whole number (64-bit)"},
        {{"--generate", "Bell", "--seed", "18446744073709551616", "-o", "x"},
         "--seed: \"18446744073709551616\" is not a whole number (64-bit)"},
        {{"--generate", "Bell", "--seed", "1.5", "-o", "x"},
         "--seed: \"1.5\" is not a whole number (64-bit)"},
        {{"--vary", "abc", "-o", "x"}, "--vary: \"abc\" is not a number from 0 to 1"},
        {{"--vary", "1.5", "-o", "x"}, "--vary: \"1.5\" is not a number from 0 to 1"},
        {{"--vary", "nan", "-o", "x"}, "--vary: \"nan\" is not a number from 0 to 1"},
        {{"--generate", "Any", "--parts", "4294967297", "-o", "x"},
         "--parts: \"4294967297\" is not a whole number from 1 to 255"},
        {{"--generate", "Any", "--parts", "3.9", "-o", "x"},
         "--parts: \"3.9\" is not a whole number from 1 to 255"},
        {{"--generate", "Any", "--parts", "0", "-o", "x"},
         "--parts: \"0\" is not a whole number from 1 to 255"},
        {{"--generate", "Any", "--parts", "256", "-o", "x"},
         "--parts: \"256\" is not a whole number from 1 to 255"},
        {{"--generate", "Flute", "-o", "x"},
         "--generate: no character \"Flute\" (Any, Pad, Keys, Bell, Bass, Lead, Morph)"},
        {{"--crossbreed", "--program", "x1", "-o", "x"},
         "--program: \"x1\" is not a whole number from 1 to 1073741824"},
        {{"--generate", "Bell", "--vary", "0.3", "-o", "x"},
         "--vary: give only one of --generate, --vary and --crossbreed"},
        {{"--generate", "Bell", "--seed"}, "--seed needs a value"},
        {{"--generate", "Bell", "-x", "1", "-o", "x"}, "unknown option \"-x\""},
        {{"-o", "x"}, "no --generate, --vary or --crossbreed"},
        {{"--crossbreed"}, "-o: no .velkpatch file to write"},
    };
    for (const auto& c : cases)
    {
        // Fresh arguments per case, as in the render test.
        RandomiseArguments a;
        const auto args = argsOf(c.args);
        SCOPED_TRACE(args.joinIntoString(" "));
        EXPECT_EQ(parseRandomiseArguments(args, a), c.error);
    }

    RandomiseArguments a;
    // --vary's value becomes amount as a float, the seed may be negative, and --original sets
    // originalOnly.
    ASSERT_EQ(parseRandomiseArguments(argsOf({"--vary", "0.65", "--seed", "-5", "--program", "12",
                                              "--original", "--parts", "8", "-o", "x.velkpatch"}),
                                      a),
              "");
    EXPECT_EQ(a.mode, RandomiseArguments::Mode::vary);
    EXPECT_EQ(a.amount, 0.65f);
    EXPECT_EQ(a.seed, -5);
    EXPECT_EQ(a.program, 12);
    EXPECT_TRUE(a.originalOnly);
    EXPECT_EQ(a.parts, 8);
    EXPECT_EQ(a.outPath, "x.velkpatch");
    RandomiseArguments bass;
    ASSERT_EQ(parseRandomiseArguments(argsOf({"--generate", "bass", "-o", "x"}), bass), "");
    // "bass" in lower case is accepted; 4 is the zero-based place of Bass in the list Any, Pad,
    // Keys, Bell, Bass.
    EXPECT_EQ(bass.character, 4);
}
