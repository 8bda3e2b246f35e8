/*
 * Turns velk_randomise's arguments into a RandomiseArguments, one argument at a time, and stops at
 * the first unusable one with a message that names it. An option that takes a value consumes the
 * argument after it. -h or --help ends parsing at once and skips the final checks. Otherwise
 * exactly one of the three modes, possibly repeated, and an -o path must have been given.
 */
#include "tools/randomise/Arguments.h"

#include "randomise/Randomise.h"
#include "tools/args/CommandLine.h"
#include "tools/args/Numbers.h"

#include <limits>

namespace VelkTools
{
namespace
{
using Mode = RandomiseArguments::Mode;
namespace R = Velk::Randomise;

// Compares the name case-insensitively with each Randomise character's name and returns that
// character's index, or -1 when none matches.
int characterNamed(const juce::String& name)
{
    for (int i = 0; i < R::characterCount; ++i)
        if (name.equalsIgnoreCase(R::characterName((R::Character)i)))
            return i;
    return -1;
}

// The character names joined with ", ", for the message about an unknown --generate character.
juce::String characterNames()
{
    juce::StringArray names;
    for (int i = 0; i < R::characterCount; ++i)
        names.add(R::characterName((R::Character)i));
    return names.joinIntoString(", ");
}
} // namespace

juce::String parseRandomiseArguments(const juce::StringArray& args, RandomiseArguments& out)
{
    // Giving the same mode twice is accepted, but a second, different mode is refused; an empty
    // result means the mode was set.
    auto setMode = [&out](Mode mode, const juce::String& arg)
    {
        if (out.mode != Mode::none && out.mode != mode)
            return arg + ": give only one of --generate, --vary and --crossbreed";
        out.mode = mode;
        return juce::String();
    };
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "-h" || arg == "--help")
        {
            out.help = true;
            return {};
        }
        juce::String error;
        // Only --crossbreed and --original take no value, so every other argument, an unknown one
        // included, first needs a following value; an unknown option at the very end is therefore
        // reported as having no value.
        if (arg == "--crossbreed")
            error = setMode(Mode::crossbreed, arg);
        else if (arg == "--original")
            out.originalOnly = true;
        else if (i + 1 >= args.size())
            error = noValueFor(arg);
        else
        {
            const auto& value = args[++i];
            if (arg == "--generate")
            {
                error = setMode(Mode::generate, arg);
                // When the mode conflicts, that message is kept rather than the unknown-character
                // one, because the character is checked only when setMode succeeded.
                out.character = characterNamed(value);
                if (error.isEmpty() && out.character < 0)
                    error = arg + ": no character \"" + value + "\" (" + characterNames() + ")";
            }
            else if (arg == "--vary")
            {
                double amount = 0.0;
                error = setMode(Mode::vary, arg);
                if (error.isEmpty())
                    error = readReal(arg, value, 0.0, 1.0, amount);
                out.amount = (float)amount;
            }
            else if (arg == "--parts")
            {
                error = readWhole(arg, value, 1, 255, out.parts);
            }
            else if (arg == "--program")
            {
                // This bound only rejects nonsense; main checks the program against the
                // processor's real program count.
                error = readWhole(arg, value, 1, 1 << 30, out.program);
            }
            else if (arg == "--seed")
            {
                // Every 64-bit value is a valid seed.
                const auto lo = std::numeric_limits<juce::int64>::min(),
                           hi = std::numeric_limits<juce::int64>::max();
                if (!wholeNumber(value, lo, hi, out.seed))
                    error = arg + ": \"" + value + "\" is not a whole number (64-bit)";
            }
            else if (arg == "-o")
                out.outPath = value;
            else
                error = "unknown option \"" + arg + "\"";
        }
        if (error.isNotEmpty())
            return error;
    }
    // These checks run only when help was not asked for, since help returns earlier.
    if (out.mode == Mode::none)
        return "no --generate, --vary or --crossbreed";
    if (out.outPath.isEmpty())
        return "-o: no .velkpatch file to write";
    return {};
}
} // namespace VelkTools
