// Runs the randomiser from the command line: a new patch by character and
// parts, a variation of a built-in program, or a crossbreed, with a seed.
// Prints every candidate and writes the result as a .velkpatch.
#include "core/PluginProcessor.h"
#include "randomise/Randomise.h"
#include "tools/args/CommandLine.h"
#include "tools/randomise/Arguments.h"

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
              "  --seed N           random seed, any 64-bit whole number (default 1); one seed\n"
              "                     always makes the same patch\n"
              "  --original         keep to the older instrument's parameters\n"
              "  -o FILE            the .velkpatch to write\n"
              "exit status: 0 written, 1 the file could not be written, 2 an argument that\n"
              "cannot be used (the message names it)");
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps JUCE initialised for the whole of main, from before the processor is made until the
    // end.
    juce::ScopedJuceInitialiser_GUI juceInit;

    VelkTools::RandomiseArguments a;
    // Parsing stops at the first bad argument, so an error that comes before -h is reported
    // instead of the help.
    if (const auto error = VelkTools::parseRandomiseArguments(VelkTools::argumentsOf(argc, argv), a);
        error.isNotEmpty())
        return VelkTools::refuse("velk_randomise", error);
    if (a.help)
    {
        usage();
        return 0;
    }
    using Mode = VelkTools::RandomiseArguments::Mode;
    const int program = a.program;
    Options options;
    options.originalOnly = a.originalOnly;

    VelkProcessor processor;
    // The command line counts programs from 1 and the processor counts from 0; only the processor
    // knows how many there are.
    if (program < 1 || program > processor.getNumPrograms())
    {
        std::fprintf(stderr, "velk_randomise: --program: no program %d (1 to %d)\n", program,
                     processor.getNumPrograms());
        return 2;
    }
    processor.setCurrentProgram(program - 1);
    // The base patch comes from the same bank slot that was just selected; generate and vary start
    // from its values.
    const auto& base = processor.bank.patches[(size_t)program - 1];

    auto last = std::chrono::steady_clock::now();
    // Prints one line for each candidate. The milliseconds are the time since the previous
    // candidate, or since just before the run for the first one, because last is captured by
    // reference and moved forward on each call. A candidate that was not accepted is shown as
    // rejected when its audition was ok, and as broken otherwise.
    const AttemptLog log = [&](const Result& c)
    {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        const auto& heard = c.lastAudition;
        std::printf("candidate %d  %-24s loudness %.4f  peak %.3f  dc %.4f  pitch %6.0f Hz  volume %5.2f  "
                    "trim %.2f  %-8s %6.1f ms\n",
                    c.attempts, ("\"" + c.name + "\"").toRawUTF8(), heard.loudness, heard.peak, heard.dcRatio,
                    heard.pitch, c.values[(size_t)Velk::ids()[Velk::Role::volume]], c.trim,
                    c.accepted ? "accepted" : (heard.ok ? "rejected" : "broken"), ms);
    };

    // The whole run draws only from this seeded generator, so the same seed gives the same patch.
    auto random = seededRandom(a.seed);
    const auto started = std::chrono::steady_clock::now();
    Result result;
    // Crossbreed uses neither the base program nor the character, parts or amount.
    if (a.mode == Mode::generate)
        result = generate(base.values, (Character)a.character, a.parts, options, random, log);
    else if (a.mode == Mode::vary)
        result = vary(base.values, a.amount, options, random, log);
    else
        result = crossbreed(options, random, log);
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    // A result without a name takes the base program's name.
    const auto name = result.name.isNotEmpty() ? result.name : base.name;
    // The values are applied to the processor and stored with their trim before saving, because
    // the patch file is written from the processor's state.
    Velk::Randomise::apply(processor, result.values);
    processor.storeCurrent(name, result.trim);

    // A relative -o path is resolved against the working directory.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(a.outPath);
    if (const auto saved = processor.savePatchFile(file); saved.failed())
    {
        std::fprintf(stderr, "velk_randomise: -o: %s\n", saved.getErrorMessage().toRawUTF8());
        return 1;
    }
    // The character printed here is classified from the result's values, so it can differ from the
    // one asked for with --generate.
    std::printf("%s: \"%s\" (%s), %s after %d candidates in %.0f ms, trim %.3f\n",
                file.getFullPathName().toRawUTF8(), name.toRawUTF8(), characterName(classify(result.values)),
                result.accepted ? "accepted" : "not accepted", result.attempts, total, result.trim);
    std::printf("play it: velk_render --patch %s --trim %.3f --notes chord -o out.wav\n",
                file.getFullPathName().toRawUTF8(), result.trim);
    return 0;
}
