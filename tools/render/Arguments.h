// velk_render's command line.
#pragma once

#include <juce_core/juce_core.h>

namespace VelkTools
{
struct RenderArguments
{
    bool help = false;
    int program = 1, root = 60, blockSize = 512;
    double seconds = 2.0, tail = 1.0, rate = 44100.0;
    double trim = 0.0; // 0: the program's own
    juce::String notes = "held", patchPath, midiPath, outPath;
};

// The samples a render of `seconds` (notes and tail) makes at `rate`: 0 for
// none or no number, the largest count for one past any count.
juce::int64 renderSamples(double seconds, double rate);

// Why a render of `seconds` at `rate` cannot be written, naming `what`, or
// empty: the length is within 3600 seconds and what a WAV file holds.
juce::String lengthRefusal(const juce::String& what, double seconds, double rate);

// Reads the arguments after the program's name into `out`. Returns an empty
// string when they are usable, otherwise why not, naming the argument.
juce::String parseRenderArguments(const juce::StringArray& args, RenderArguments& out);
} // namespace VelkTools
