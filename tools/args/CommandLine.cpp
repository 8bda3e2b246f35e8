/*
 * Turns argv into text arguments without the program name, and words the refusals: a dash-led
 * argument lacking its value, otherwise an unknown argument, printed to stderr with exit code 2.
 */
#include "tools/args/CommandLine.h"

#include <cstdio>

namespace VelkTools
{
juce::StringArray argumentsOf(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    return args;
}

juce::String noValueFor(const juce::String& arg)
{
    return arg.startsWith("-") ? arg + " needs a value" : "unknown argument \"" + arg + "\"";
}

int refuse(const char* tool, const juce::String& error)
{
    std::fprintf(stderr, "%s: %s (--help lists the options)\n", tool, error.toRawUTF8());
    return 2;
}
} // namespace VelkTools
