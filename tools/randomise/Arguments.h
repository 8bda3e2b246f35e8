// velk_randomise's command line.
#pragma once

#include <juce_core/juce_core.h>

namespace VelkTools
{
struct RandomiseArguments
{
    enum class Mode
    {
        none,
        generate,
        vary,
        crossbreed
    };
    bool help = false;
    Mode mode = Mode::none;
    int character = 0, parts = 255, program = 1;
    float amount = 0.35f;
    juce::int64 seed = 1;
    bool originalOnly = false;
    juce::String outPath;
};

// Reads the arguments after the program's name into `out`. Returns an empty
// string when they are usable, otherwise why not, naming the argument.
juce::String parseRandomiseArguments(const juce::StringArray& args, RandomiseArguments& out);
} // namespace VelkTools
