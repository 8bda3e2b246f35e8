#include "tools/randomise/Arguments.h"

#include "randomise/Randomise.h"
#include "tools/args/Numbers.h"

#include <limits>

namespace VelkTools
{
namespace
{
using Mode = RandomiseArguments::Mode;
namespace R = Velk::Randomise;

int characterNamed(const juce::String& name)
{
    for (int i = 0; i < R::characterCount; ++i)
        if (name.equalsIgnoreCase(R::characterName((R::Character)i)))
            return i;
    return -1;
}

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
        if (arg == "--crossbreed")
            error = setMode(Mode::crossbreed, arg);
        else if (arg == "--original")
            out.originalOnly = true;
        else if (i + 1 >= args.size())
            error = arg.startsWith("-") ? arg + " needs a value" : "unknown argument \"" + arg + "\"";
        else
        {
            const auto& value = args[++i];
            juce::int64 whole = 0;
            double real = 0.0;
            if (arg == "--generate")
            {
                error = setMode(Mode::generate, arg);
                out.character = characterNamed(value);
                if (error.isEmpty() && out.character < 0)
                    error = arg + ": no character \"" + value + "\" (" + characterNames() + ")";
            }
            else if (arg == "--vary")
            {
                error = setMode(Mode::vary, arg);
                if (error.isEmpty() && !realNumber(value, 0.0, 1.0, real))
                    error = notReal(arg, value, 0.0, 1.0);
                out.amount = (float)real;
            }
            else if (arg == "--parts")
            {
                if (!wholeNumber(value, 1, 255, whole))
                    error = notWhole(arg, value, 1, 255);
                out.parts = (int)whole;
            }
            else if (arg == "--program")
            {
                if (!wholeNumber(value, 1, 1 << 30, whole))
                    error = notWhole(arg, value, 1, 1 << 30);
                out.program = (int)whole;
            }
            else if (arg == "--seed")
            {
                const auto lo = std::numeric_limits<juce::int64>::min(),
                           hi = std::numeric_limits<juce::int64>::max();
                if (!wholeNumber(value, lo, hi, whole))
                    error = arg + ": \"" + value + "\" is not a whole number (64-bit)";
                out.seed = whole;
            }
            else if (arg == "-o")
                out.outPath = value;
            else
                error = "unknown option \"" + arg + "\"";
        }
        if (error.isNotEmpty())
            return error;
    }
    if (out.mode == Mode::none)
        return "no --generate, --vary or --crossbreed";
    if (out.outPath.isEmpty())
        return "-o: no .velkpatch file to write";
    return {};
}
} // namespace VelkTools
