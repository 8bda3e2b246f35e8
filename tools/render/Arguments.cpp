/*
 * Turns velk_render's arguments into a RenderArguments and checks that the render they ask for can
 * be written. parseRenderArguments reads option and value pairs in order and stops at the first
 * error. For a note script it asks lengthRefusal whether the notes and the tail fit together.
 * lengthRefusal counts the samples with renderSamples and compares that count with maxWavSamples.
 * A MIDI file's length is known only once the file is read, so main makes that check itself.
 */
#include "tools/render/Arguments.h"

#include "core/OfflineRender.h"
#include "tools/args/CommandLine.h"
#include "tools/args/Numbers.h"
#include "tools/render/WavStream.h"

#include <cmath>
#include <limits>

namespace VelkTools
{
namespace
{
// Bounds --seconds and --tail one by one, and lengthRefusal bounds their sum.
constexpr double longest = 3600.0; // seconds of notes and tail together
} // namespace

juce::int64 renderSamples(double seconds, double rate)
{
    // Held in range before the cast: lengths are checked only after counting.
    const double samples = std::ceil(seconds * rate);
    // The negated test also turns NaN into 0, as well as zero or negative counts.
    if (!(samples > 0.0))
        return 0;
    // For example, 2.5 s at 44100 Hz gives ceil(110250) = 110250. An infinite or huge product
    // becomes the int64 maximum instead of going through an overflowing cast.
    return samples < 9.0e18 ? (juce::int64)samples : std::numeric_limits<juce::int64>::max();
}

juce::String lengthRefusal(const juce::String& what, double seconds, double rate)
{
    // The negated test refuses a NaN length as well.
    if (!(seconds <= longest))
        return what + ": more than " + juce::String((int)longest) + " seconds together";
    if (renderSamples(seconds, rate) <= maxWavSamples)
        return {};
    // Shown cut to hundredths, so that the length it names is taken.
    const double most = std::floor((double)maxWavSamples / rate * 100.0) / 100.0;
    // maxWavSamples is 715827866. At 768000 Hz that is 932.0675 s, so the message shows 932.06.
    return what + ": more than a WAV file holds at " + juce::String(rate, 0) + " Hz (at most " +
           juce::String(most, 2) + " seconds together)";
}

juce::String parseRenderArguments(const juce::StringArray& args, RenderArguments& out)
{
    // Each pass consumes an option and its value, advancing i by two.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Returns at once, so later arguments are not checked and no -o is required.
        if (arg == "-h" || arg == "--help")
        {
            out.help = true;
            return {};
        }
        // Every other option takes a value, so a last argument with nothing after it is refused.
        if (i + 1 >= args.size())
            return noValueFor(arg);
        // Skips past the value, so the loop's ++i lands on the next option.
        const auto& value = args[++i];

        // Both helpers pass the option's name, its value and the bounds to readWhole or readReal,
        // and that call's message becomes error.
        auto whole = [&](int& to, juce::int64 lo, juce::int64 hi)
        { return readWhole(arg, value, lo, hi, to); };
        auto real = [&](double& to, double lo, double hi) { return readReal(arg, value, lo, hi, to); };

        juce::String error;
        if (arg == "--program")
            error = whole(out.program, 1, 1 << 30);
        else if (arg == "--patch")
            out.patchPath = value;
        else if (arg == "--trim")
            error = real(out.trim, 1.0, 6.0);
        else if (arg == "--notes")
        {
            // The script is built at root 60 over one second only to test the name: no events
            // means the name is unknown.
            if (Velk::noteScript(value, 60, 1.0).getNumEvents() == 0)
                error = arg + ": no note script \"" + value + "\" (held, chord, arpeggio or nine)";
            out.notes = value;
        }
        else if (arg == "--note")
            error = whole(out.root, 0, 127);
        else if (arg == "--midi")
            out.midiPath = value;
        else if (arg == "--seconds")
            error = real(out.seconds, 0.0, longest);
        else if (arg == "--tail")
            error = real(out.tail, 0.0, longest);
        else if (arg == "--rate")
            error = real(out.rate, 8000.0, 768000.0);
        else if (arg == "--block")
            error = whole(out.blockSize, 1, 65536);
        else if (arg == "-o")
            out.outPath = value;
        else
            error = "unknown option \"" + arg + "\"";
        // The first bad option ends parsing, and later ones go unread.
        if (error.isNotEmpty())
            return error;
    }
    // Checked after the loop, so -o may appear anywhere among the options.
    if (out.outPath.isEmpty())
        return "-o: no WAV file to write";
    // With --midi the length waits for main, which reads the file and then calls lengthRefusal
    // itself.
    return out.midiPath.isEmpty() ? lengthRefusal("--seconds and --tail", out.seconds + out.tail, out.rate)
                                  : juce::String();
}
} // namespace VelkTools
