// Renders through VelkProcessor at 48 kHz on one thread and prints one line per
// case and block size, with the real-time factor of every vector instruction
// set the processor has side by side; then the cost of a voice, and where the
// time goes stage by stage under the set in use.

#include "Registry.h"
#include "core/PluginProcessor.h"
#include "core/Units.h"
#include "core/VectorIsa.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 1.0; // audio per timed run
// Changed only by --repeats, before any timing runs; bestOf and timeCase both read it.
int repeats = 15;               // the best of these is kept: the timings of a shared machine swing

using Bench::cpuSeconds;
using Bench::setRole;

// Smallest thread CPU time, in seconds, over repeats runs of run.
double bestOf(const std::function<void()>& run)
{
    double best = 1e30;
    for (int r = 0; r < repeats; ++r)
    {
        const double start = cpuSeconds();
        run();
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

enum class Load
{
    none,
    oneVoice,
    nineRich
};

// One prepared processor with every effect on and its voices already sounding, counting the active
// voices after each block it renders.
struct Rig
{
    std::unique_ptr<VelkProcessor> p = std::make_unique<VelkProcessor>();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int block;
    Load load;
    double activeSum = 0.0;
    long blocks = 0;

    // The processor is given its rate and block before any processBlock; the buffer holds two
    // channels of one block.
    Rig(int blockSize, Load l) : block(blockSize), load(l)
    {
        p->setRateAndBufferSizeDetails(rate, block);
        p->prepareToPlay(rate, block);
        buffer.setSize(2, block);

        // Every effect in use.
        setRole(*p, Velk::Role::fazorMix, 5.0f);
        setRole(*p, Velk::Role::fazorFreq, 5.0f);
        setRole(*p, Velk::Role::korusMix, 5.0f);
        setRole(*p, Velk::Role::korusShift, 0.05f);
        setRole(*p, Velk::Role::ekoMix, 2.0f);
        setRole(*p, Velk::Role::ekoRepeat, 5.0f);
        setRole(*p, Velk::Role::reverbMix, -2.0f);
        setRole(*p, Velk::Role::reverbSize, 7.0f);
        // Voices keep sounding through the run.
        setRole(*p, Velk::Role::ampSustain, 10.0f);
        setRole(*p, Velk::Role::ampRelease, 10.0f);
        if (load == Load::nineRich)
        {
            setRole(*p, Velk::Role::detune, 20.0f);
            setRole(*p, Velk::Role::drift, 5.0f);
            setRole(*p, Velk::Role::lineAFilter, 1.0f);
            setRole(*p, Velk::Role::lineBFilter, 4.0f);
        }
        // Nine sound at once only as six held and three releasing: start six,
        // then three more once the first six have attacked (the long release
        // keeps the three released ones sounding through every run).
        startNotes(0, load == Load::none ? 0 : load == Load::oneVoice ? 1 : 6);
        // The notes just started are none, one or six by load; 0.1 s is 4800 samples, rendered as
        // whole blocks, 19 at block 256.
        render(rate * 0.1);
        if (load == Load::nineRich)
            startNotes(6, 9);
        render(rate * 0.15);
        // Warm-up blocks are dropped from the tally so averageActive covers only later renders.
        activeSum = 0.0;
        blocks = 0;
    }

    void startNotes(int from, int to)
    {
        midi.clear();
        // Pitches 48 + 3k, so six notes span 48 to 63 and all nine 48 to 72, all at sample 0 with
        // velocity 100.
        for (int k = from; k < to; ++k)
            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * k, (juce::uint8)100), 0);
    }

    void render(double samples)
    {
        const long total = (long)samples;
        // Rounds up to whole blocks: one second at block 1024 is 47 blocks, 48128 samples.
        for (long done = 0; done < total; done += block)
        {
            p->processBlock(buffer, midi);
            int active = 0;
            for (const auto& v : p->voices)
                active += v.active ? 1 : 0;
            activeSum += active;
            ++blocks;
        }
    }

    // Zero when no block has been rendered.
    double averageActive() const { return blocks ? activeSum / (double)blocks : 0.0; }
};

struct Timing
{
    double realTime; // seconds of audio per CPU second
    double nsPerSample;
    double voices; // average sounding voices
};

// One case under every available instruction set. The sets take turns within
// each repeat, so that a swing of the machine's load meets all of them alike.
std::vector<Timing> timeCase(int block, Load load, const std::vector<Velk::VectorIsa>& sets)
{
    // The set is selected before each rig is built and again before each of its timed renders.
    std::vector<std::unique_ptr<Rig>> rigs;
    for (auto isa : sets)
    {
        Velk::useVectorIsa(isa);
        rigs.push_back(std::make_unique<Rig>(block, load));
    }
    std::vector<double> best(sets.size(), 1e30);
    for (int r = 0; r < repeats; ++r)
        for (size_t k = 0; k < sets.size(); ++k)
        {
            Velk::useVectorIsa(sets[k]);
            const double start = cpuSeconds();
            rigs[k]->render(rate * seconds);
            best[k] = std::min(best[k], cpuSeconds() - start);
        }
    std::vector<Timing> timings;
    for (size_t k = 0; k < sets.size(); ++k)
        timings.push_back({seconds / best[k], 1e9 * best[k] / (rate * seconds), rigs[k]->averageActive()});
    return timings;
}

// Stage by stage, on the processor's own states with the parameters of the
// rich case, over a voice mix captured from a real render.
void profile(int block)
{
    // Built under whichever set was last selected; main selects the one in use before calling
    // this.
    Rig rig(block, Load::nineRich);
    VelkProcessor& p = *rig.p;
    const int n = block;
    const long samples = (long)(rate * seconds);
    const long blocksPerRun = samples / n;

    std::vector<float> voiceMix((size_t)n);
    // The first block of channel 0 of the mix buffer as the warm-up left it, taken once as the
    // input every stage runs on.
    std::copy(p.mixBuffer.getReadPointer(0), p.mixBuffer.getReadPointer(0) + n, voiceMix.begin());
    juce::AudioBuffer<float> out(2, n);
    float* mix = p.mixBuffer.getWritePointer(0);
    // Restores that input before each stage block, so a stage never runs on its own previous
    // output.
    auto refill = [&] { std::copy(voiceMix.begin(), voiceMix.end(), mix); };

    // Measured before the no-denormals scope below, with the processor rendering as it does on its
    // own.
    const double total = bestOf([&] { rig.render((double)samples); });

    auto raw = [&](int role) { return p.rawValues[Velk::ids()[role]]->load(); };
    auto perStage = [&](const std::function<void()>& body)
    {
        return bestOf(
            [&]
            {
                for (long b = 0; b < blocksPerRun; ++b)
                {
                    refill();
                    body();
                }
            });
    };
    // Covers only the stage timings that follow.
    juce::ScopedNoDenormals noDenormals;
    // The cost of refill alone, taken off every stage so only the stage's own work remains.
    const double copyCost = perStage([] {});
    const double chain = perStage([&] { p.processEffects(n, out); }) - copyCost;

    Velk::FazorControl fazor;
    // The fazor's control is built by hand from raw parameter values, since runFazor is called
    // here without the chain.
    fazor.step = Velk::pitchHz((double)raw(Velk::Role::fazorRate)) / p.sampleRate;
    fazor.depth = raw(Velk::Role::fazorFreq);
    fazor.width = raw(Velk::Role::fazorWidth);
    fazor.wet = raw(Velk::Role::fazorMix) * 0.1f;
    fazor.sampleRate = p.sampleRate;
    const double fazorCost =
        perStage([&] { Velk::runFazor(p.fazorStages, p.fazorPhase, p.fazorCounter, fazor, mix, n); }) -
        copyCost;
    const double korusCost =
        perStage([&] { Velk::runKorus(p.korus, raw(Velk::Role::korusShift), 0.5f, mix, n); }) - copyCost;
    const float target = (float)(0.55 * p.ekoRate);
    const double ekoCost =
        perStage([&] { Velk::runEko(p.ekoLine, p.ekoWrite, p.ekoDelay, target, 0.5f, 0.2f, mix, n); }) -
        copyCost;
    float* left = out.getWritePointer(0);
    float* right = out.getWritePointer(1);
    // Mono stage: DC blocker into left at the mono gain, then the same samples copied to right.
    const double monoCost = perStage(
                                [&]
                                {
                                    Velk::runDcBlocker(p.dcBlockers[0], mix, left, n, Velk::monoGain);
                                    std::copy(left, left + n, right);
                                }) -
                            copyCost;
    const double reverbCost = perStage(
                                  [&]
                                  {
                                      std::copy(mix, mix + n, left);
                                      std::copy(mix, mix + n, right);
                                      p.reverb.processStereo(left, right, n);
                                  }) -
                              copyCost;
    const double outputCost = perStage(
                                  [&]
                                  {
                                      std::copy(mix, mix + n, left);
                                      std::copy(mix, mix + n, right);
                                      Velk::runDcBlocker(p.dcBlockers[1], left, left, n, 1.0f);
                                      Velk::runDcBlocker(p.dcBlockers[2], right, right, n, 1.0f);
                                      Velk::saturate(left, n);
                                      Velk::saturate(right, n);
                                  }) -
                              copyCost;

    // Whatever the full render spends outside the effect chain: a total of 0.05 s and a chain of
    // 0.02 s leave 0.03 s.
    const double voices = total - chain;
    auto line = [&](const char* name, double cost)
    {
        // A cost of 0.01 s over 48000 samples prints 208.3 ns a sample, and 20 % of a 0.05 s
        // total.
        std::printf("profile  block %4d  %-26s %8.1f ns/sample  %5.1f %%\n", block, name,
                    1e9 * cost / (double)samples, 100.0 * cost / total);
    };
    line("whole block", total);
    line("voices, MIDI, modulation", voices);
    line("effect chain", chain);
    line("  fazor", fazorCost);
    line("  korus", korusCost);
    line("  eko", ekoCost);
    line("  mono DC blocker + level", monoCost);
    line("  reverb", reverbCost);
    line("  output DC blockers + tanh", outputCost);
}
} // namespace

// CPU time of the calling thread only, so time spent in other threads or waiting is not counted.
double Bench::cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

std::vector<Bench::Case>& Bench::registered()
{
    // A function-local static is built on its first call, so a Register in another file can add to
    // it during static initialisation, whatever order the files initialise in.
    static std::vector<Case> cases;
    return cases;
}

std::vector<double> Bench::millisecondsOf(int count, const std::function<void()>& call)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i)
    {
        const double start = cpuSeconds();
        call();
        ms.push_back(1000.0 * (cpuSeconds() - start));
    }
    // Sorted ascending: front is the best call, back the worst, [size / 2] the median.
    std::sort(ms.begin(), ms.end());
    return ms;
}

// Arguments, if any, pick the cases whose names contain one of them ("nine",
// "profile", ...); without arguments every case runs. "--repeats N" keeps the
// best of N runs (1 for an instruction count under callgrind).
int main(int argc, char** argv)
{
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i)
    {
        // A non-number after --repeats reads as 0 and becomes 1; --repeats as the last argument is
        // taken as a name.
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else
            names.push_back(argv[i]);
    }
    // A name is wanted if any argument is a substring of it, so "nine" picks the nine-voice case.
    const auto wanted = [&](const char* name)
    {
        if (names.empty())
            return true;
        for (const char* n : names)
            if (std::strstr(name, n) != nullptr)
                return true;
        return false;
    };
    // Sets up JUCE's GUI and message system for the processors and editors the cases create.
    juce::ScopedJuceInitialiser_GUI juce;
    // The set in use, remembered because timeCase switches sets; restored before the profile and
    // registered cases.
    const auto chosen = Velk::vectorIsa();
    const auto sets = Velk::availableVectorIsas();
    std::printf("Velk bench: %.0f Hz, one thread, %.0f s of audio per run, best of %d; %u hardware threads\n",
                rate, seconds, repeats, std::max(1u, std::thread::hardware_concurrency()));
    std::printf("vector sets:");
    for (auto isa : sets)
        std::printf(" %s", Velk::vectorIsaName(isa));
    std::printf(" (in use: %s; VELK_VECTOR_ISA chooses)\n", Velk::vectorIsaName(chosen));

    struct Case
    {
        const char* name;
        Load load;
    };
    const Case cases[] = {
        {"no voice (chain only)", Load::none},
        {"one voice", Load::oneVoice},
        {"nine voices, 2 copies, line filters", Load::nineRich},
    };
    const int blocks[] = {32, 256, 1024};
    // Per set, at block 256.
    std::vector<double> none256(sets.size()), one256(sets.size()), nine256(sets.size());
    for (const auto& c : cases)
        for (int block : blocks)
        {
            if (!wanted(c.name))
                continue;
            const auto timings = timeCase(block, c.load, sets);
            std::printf("case  %-36s block %4d", c.name, block);
            for (size_t k = 0; k < sets.size(); ++k)
                std::printf("  %6s %7.1fx %6.1f ns", Velk::vectorIsaName(sets[k]), timings[k].realTime,
                            timings[k].nsPerSample);
            // The voice count shown is the last set's rig.
            std::printf("  (%.1f voices sounding)\n", timings.back().voices);
            // Block-256 figures go to the vector for the case's load.
            if (block == 256)
                for (size_t k = 0; k < sets.size(); ++k)
                    (c.load == Load::none       ? none256
                     : c.load == Load::oneVoice ? one256
                                                : nine256)[k] = timings[k].nsPerSample;
        }
    Velk::useVectorIsa(chosen);
    for (size_t k = 0; k < sets.size(); ++k)
    {
        const char* set = Velk::vectorIsaName(sets[k]);
        // A figure still zero means its case was filtered out, so its line is skipped.
        if (none256[k] > 0.0 && one256[k] > 0.0)
            std::printf("voice  %-6s one voice costs %.1f ns/sample (one voice minus none, block 256)\n", set,
                        one256[k] - none256[k]);
        // Nine rich minus none, spread over nine: 900 and 300 ns give 66.7 ns a voice.
        if (none256[k] > 0.0 && nine256[k] > 0.0)
            std::printf(
                "voice  %-6s a rich voice costs %.1f ns/sample (nine rich minus none, over nine, block "
                "256)\n",
                set, (nine256[k] - none256[k]) / 9.0);
    }
    // Runs with no arguments too, or when an argument is part of "profile".
    if (wanted("profile"))
        for (int block : blocks)
            profile(block);
    // Registered cases run in the order their files' static objects were constructed, which C++
    // leaves unspecified between files.
    for (const auto& c : Bench::registered())
        if (wanted(c.name))
            c.run();
    return 0;
}
