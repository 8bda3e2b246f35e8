// Runs the randomiser from the command line: a new patch by character and
// parts, a variation of a built-in program, or a crossbreed, with a seed.
// Prints every candidate and writes the result as a .velkpatch.
#include "core/PluginProcessor.h"
#include "randomise/Randomise.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>

namespace
{
using namespace Velk::Randomise;

void usage()
{
    std::puts("usage: velk_randomise (--generate CHARACTER | --vary AMOUNT | --crossbreed) [options] -o "
              "out.velkpatch\n"
              "  --generate C       Any | Pad | Keys | Bell | Bass | Lead | Morph\n"
              "  --parts MASK       parts to replace, 1 to 255 (default 255, a whole patch):\n"
              "                     1 harmonics A, 2 harmonics B, 4 wave envelope, 8 filter, 16 amp,\n"
              "                     32 LFO and vibrato, 64 effects, 128 added parameters\n"
              "  --vary AMOUNT      vary the base program by 0 to 1 (0.15, 0.35, 0.65)\n"
              "  --crossbreed       cross two built-in programs\n"
              "  --program N        built-in program 1..128 as the base (default 1)\n"
              "  --seed N           random seed (default 1)\n"
              "  --original         keep to the older instrument's parameters\n"
              "  -o FILE            the .velkpatch to write");
}

int characterNamed(const juce::String& name)
{
    for (int i = 0; i < characterCount; ++i)
        if (name.equalsIgnoreCase(characterName((Character)i)))
            return i;
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    enum class Mode
    {
        none,
        generate,
        vary,
        crossbreed
    } mode = Mode::none;
    int character = 0, parts = Part::all, program = 1;
    float amount = 0.35f;
    juce::int64 seed = 1;
    Options options;
    juce::String outPath;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "-h" || arg == "--help")
        {
            usage();
            return 0;
        }
        if (arg == "--crossbreed")
        {
            mode = Mode::crossbreed;
            continue;
        }
        if (arg == "--original")
        {
            options.originalOnly = true;
            continue;
        }
        if (i + 1 >= argc)
        {
            usage();
            return 2;
        }
        const juce::String value(argv[++i]);
        if (arg == "--generate")
        {
            mode = Mode::generate;
            character = characterNamed(value);
        }
        else if (arg == "--vary")
        {
            mode = Mode::vary;
            amount = value.getFloatValue();
        }
        else if (arg == "--parts")
            parts = value.getIntValue();
        else if (arg == "--program")
            program = value.getIntValue();
        else if (arg == "--seed")
            seed = value.getLargeIntValue();
        else if (arg == "-o")
            outPath = value;
        else
        {
            usage();
            return 2;
        }
    }
    if (mode == Mode::none || outPath.isEmpty() || character < 0 || parts < 1 || parts > 255 ||
        !(amount >= 0.0f && amount <= 1.0f))
    {
        usage();
        return 2;
    }

    VelkProcessor processor;
    if (program < 1 || program > processor.getNumPrograms())
    {
        std::fprintf(stderr, "velk_randomise: no program %d\n", program);
        return 1;
    }
    processor.setCurrentProgram(program - 1);
    const auto& base = processor.bank.patches[(size_t)program - 1];

    auto last = std::chrono::steady_clock::now();
    const AttemptLog log = [&](const Result& c)
    {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        const auto& a = c.lastAudition;
        std::printf("candidate %d  %-24s loudness %.4f  peak %.3f  dc %.4f  pitch %6.0f Hz  volume %5.2f  "
                    "trim %.2f  %-8s %6.1f ms\n",
                    c.attempts, ("\"" + c.name + "\"").toRawUTF8(), a.loudness, a.peak, a.dcRatio, a.pitch,
                    c.values[(size_t)Velk::ids()[Velk::Role::volume]], c.trim,
                    c.accepted ? "accepted" : (a.ok ? "rejected" : "broken"), ms);
    };

    juce::Random random(seed);
    const auto started = std::chrono::steady_clock::now();
    Result result;
    if (mode == Mode::generate)
        result = generate(base.values, (Character)character, parts, options, random, log);
    else if (mode == Mode::vary)
        result = vary(base.values, amount, options, random, log);
    else
        result = crossbreed(options, random, log);
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    const auto name = result.name.isNotEmpty() ? result.name : base.name;
    Velk::Randomise::apply(processor, result.values);
    processor.storeCurrent(name, result.trim);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(outPath);
    processor.savePatchFile(file);
    if (!file.existsAsFile())
    {
        std::fprintf(stderr, "velk_randomise: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("%s: \"%s\" (%s), %s after %d candidates in %.0f ms, trim %.3f\n",
                file.getFullPathName().toRawUTF8(), name.toRawUTF8(), characterName(classify(result.values)),
                result.accepted ? "accepted" : "not accepted", result.attempts, total, result.trim);
    std::printf("play it: velk_render --patch %s --trim %.3f --notes chord -o out.wav\n",
                file.getFullPathName().toRawUTF8(), result.trim);
    return 0;
}
