// Renders notes through the instrument into a WAV file, for listening and for
// rough speed checks.
#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"
#include "presets/SafeWrite.h"
#include "tools/args/CommandLine.h"
#include "tools/render/Arguments.h"
#include "tools/render/Interrupts.h"
#include "tools/render/WavStream.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>

namespace
{
// Prints the options, the exit statuses and the length limits that follow from maxWavSamples.
void usage()
{
    std::puts("usage: velk_render [options] -o out.wav\n"
              "  --program N        built-in program 1..128 (default 1)\n"
              "  --patch FILE       a .velkpatch file instead of a program\n"
              "  --trim X           output trim 1..6 (default the program's own)\n"
              "  --notes NAME       held | chord | arpeggio | nine (default held)\n"
              "  --note N           root note (default 60)\n"
              "  --midi FILE        a Standard MIDI File instead of a note script\n"
              "  --seconds S        how long the notes sound (default 2)\n"
              "  --tail S           extra seconds after the notes (default 1)\n"
              "  --rate HZ          sample rate (default 44100)\n"
              "  --block N          block size (default 512)\n"
              "  -o FILE            the WAV file to write (24 bit)\n"
              "exit status: 0 written, 1 a file could not be read or written, 2 an argument\n"
              "that cannot be used (the message names it); stopped by SIGINT (Ctrl+C), SIGTERM\n"
              "or SIGHUP, it writes nothing, leaves an old file as it was and ends by that\n"
              "signal (a shell shows 128 + its number: 130 for Ctrl+C)");
    // The length's limits follow from the file's.
    const auto most = VelkTools::maxWavSamples;
    // With maxWavSamples at 715827866, integer division gives 715827866 / 3600 = 198841 Hz and
    // 715827866 / 768000 = 932 s.
    std::printf("length: notes (or the MIDI file) and tail together last at most 3600 s and make\n"
                "at most %lld samples, what a WAV file holds: 3600 s up to %lld Hz, %lld s\n"
                "at 768000 Hz; past that velk_render exits 2 (1 for a MIDI file)\n",
                (long long)most, (long long)(most / 3600), (long long)(most / 768000));
}

// What a stopped render left. A signal caught after the last check finds the
// file finished and in place.
void sayInterrupted(int signal, const juce::String& name, bool existed, bool finished, double done,
                    double seconds)
{
    auto said = "velk_render: stopped by " + juce::String(VelkTools::signalName(signal));
    // finished is the write's result: true means the signal came after the last check, so the file
    // is complete.
    if (finished)
        said << " as \"" << name << "\" was finished; it is whole";
    else
    {
        // done is measured from the samples that reached Levels, and seconds from the planned
        // total.
        said << " after " << juce::String(done, 1) << " of " << juce::String(seconds, 1)
             << " seconds: nothing written";
        // Names the old file only when one existed before the render began.
        if (existed)
            said << ", \"" << name << "\" left as it was";
    }
    std::fprintf(stderr, "%s\n", said.toRawUTF8());
}

// Merges every track into out with times in seconds, then sorts the merged events by time. Returns
// false only when the file cannot be opened or parsed.
bool readMidiFile(const juce::File& file, juce::MidiMessageSequence& out)
{
    juce::FileInputStream in(file);
    juce::MidiFile midi;
    if (!in.openedOk() || !midi.readFrom(in))
        return false;
    // Converts ticks to seconds before merging, while the file still holds its own timing.
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence(*midi.getTrack(t), 0.0);
    // Events added track by track are out of time order until sorted.
    out.sort();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Kept alive for all of main, so the framework stays set up while the processor and the files
    // are used.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Installed first, so that from then on a signal is only noted and the render stops between
    // blocks.
    VelkTools::catchInterrupts();

    VelkTools::RenderArguments a;
    // Parse errors exit through refuse. Help is looked at only after a parse that found no error.
    if (const auto error = VelkTools::parseRenderArguments(VelkTools::argumentsOf(argc, argv), a);
        error.isNotEmpty())
        return VelkTools::refuse("velk_render", error);
    if (a.help)
    {
        usage();
        return 0;
    }
    const int program = a.program;
    // Not const: a MIDI file replaces it with the file's end time.
    double seconds = a.seconds;
    const double tail = a.tail, rate = a.rate;
    const int blockSize = a.blockSize;

    VelkProcessor processor;
    // Parsing allowed any number up to 1 << 30, so the real upper bound comes from the processor.
    // It exits 2 like any other bad argument.
    if (program > processor.getNumPrograms())
    {
        std::fprintf(stderr, "velk_render: --program: no program %d (1 to %d)\n", program,
                     processor.getNumPrograms());
        return 2;
    }
    // Numbered from 1 on the command line and from 0 in the processor.
    processor.setCurrentProgram(program - 1);
    // A patch is loaded after the program is selected, so it replaces that program's settings.
    if (a.patchPath.isNotEmpty())
    {
        const auto loaded =
            processor.loadPatchFile(juce::File::getCurrentWorkingDirectory().getChildFile(a.patchPath));
        if (loaded.failed())
        {
            std::fprintf(stderr, "velk_render: --patch: %s\n", loaded.getErrorMessage().toRawUTF8());
            return 1;
        }
    }
    // The default of 0 leaves the program's own trim in place.
    if (a.trim > 0.0)
        processor.currentTrim.store((float)a.trim);

    juce::MidiMessageSequence sequence;
    if (a.midiPath.isNotEmpty())
    {
        if (!readMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(a.midiPath), sequence))
        {
            std::fprintf(stderr, "velk_render: --midi: cannot read the MIDI file %s\n",
                         a.midiPath.toRawUTF8());
            return 1;
        }
        // The file's end time sets the note length; max keeps an empty or negative end at 0.
        seconds = std::max(0.0, sequence.getEndTime());
        // A MIDI file that is too long exits 1 rather than 2, as usage states.
        if (const auto error = VelkTools::lengthRefusal("--midi: the file and --tail", seconds + tail, rate);
            error.isNotEmpty())
        {
            std::fprintf(stderr, "velk_render: %s\n", error.toRawUTF8());
            return 1;
        }
    }
    else
    {
        // The script is built over the requested seconds; the tail is added only through total.
        sequence = Velk::noteScript(a.notes, a.root, seconds);
    }

    // Written as it is rendered, through a temporary file: memory stays that
    // of one block however long the render, and a failed or interrupted write
    // leaves an old file whole and says why.
    const juce::int64 total = VelkTools::renderSamples(seconds + tail, rate);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(a.outPath);
    // Recorded before writing, so that a stopped render can say an old file was left untouched.
    const bool existed = file.existsAsFile();
    Velk::prepareOffline(processor, rate, blockSize);
    VelkTools::Levels levels;
    using Clock = std::chrono::steady_clock;
    Clock::duration writing{};
    const auto started = Clock::now();
    // Returns true only when the WAV finished, the render accepted every block and no signal
    // arrived. finish runs even after a failure, so the writer is released.
    const auto write = [&](juce::OutputStream& out)
    {
        VelkTools::WavStream wav(out, rate);
        const auto add = [&](const juce::AudioBuffer<float>& block)
        {
            // A caught signal stops the render between blocks.
            if (VelkTools::interruption() != 0)
                return false;
            // Only the time spent in Levels and in the WAV writer is added to writing.
            const auto from = Clock::now();
            levels.add(block);
            const bool ok = wav.add(block);
            writing += Clock::now() - from;
            return ok;
        };
        // total sets how many samples are rendered; add's false result stops the render early.
        const bool all = Velk::renderOffline(processor, sequence, rate, blockSize, total, add);
        // The signal is checked again here, since one may land after the last block was added.
        return wav.finish() && all && VelkTools::interruption() == 0;
    };
    const auto written = Velk::writeThroughTemporary(file, 0, write);
    // The speed is the instrument's: the time spent writing is left out.
    const double elapsed = std::chrono::duration<double>(Clock::now() - started - writing).count();
    // Checked before the write result, so an interrupted run always reports its signal and ends by
    // it, even when the file was finished.
    if (const int signal = VelkTools::interruption(); signal != 0)
    {
        // Levels counts every sample that was added, so this measures how far the render got.
        const double done = (double)levels.samples() / rate;
        sayInterrupted(signal, file.getFileName(), existed, written.wasOk(), done, (double)total / rate);
        VelkTools::endBy(signal);
    }
    if (written.failed())
    {
        std::fprintf(stderr, "velk_render: -o: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }

    std::printf("%s: %lld samples at %.0f Hz, program %d \"%s\"\n", file.getFullPathName().toRawUTF8(),
                (long long)total, rate, program, processor.getProgramName(program - 1).toRawUTF8());
    for (int ch = 0; ch < 2; ++ch)
        std::printf("  channel %d: peak %.6f  rms %.6f\n", ch, levels.peak(ch), levels.rms(ch));
    // Guards the real-time ratio against dividing by a zero or negative measured time.
    if (elapsed > 0.0)
        std::printf("  rendered in %.3f s (%.1fx real time)\n", elapsed, ((double)total / rate) / elapsed);
    return 0;
}
