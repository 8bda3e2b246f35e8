// Renders notes through the instrument into a WAV file, for listening and for
// rough speed checks.
#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"
#include "presets/SafeWrite.h"
#include "tools/args/CommandLine.h"
#include "tools/render/Arguments.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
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
              "that cannot be used (the message names it)");
}

bool readMidiFile(const juce::File& file, juce::MidiMessageSequence& out)
{
    juce::FileInputStream in(file);
    juce::MidiFile midi;
    if (!in.openedOk() || !midi.readFrom(in))
        return false;
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence(*midi.getTrack(t), 0.0);
    out.sort();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    VelkTools::RenderArguments a;
    if (const auto error = VelkTools::parseRenderArguments(VelkTools::argumentsOf(argc, argv), a);
        error.isNotEmpty())
        return VelkTools::refuse("velk_render", error);
    if (a.help)
    {
        usage();
        return 0;
    }
    const int program = a.program;
    double seconds = a.seconds;
    const double tail = a.tail, rate = a.rate;
    const int blockSize = a.blockSize;

    VelkProcessor processor;
    if (program > processor.getNumPrograms())
    {
        std::fprintf(stderr, "velk_render: --program: no program %d (1 to %d)\n", program,
                     processor.getNumPrograms());
        return 2;
    }
    processor.setCurrentProgram(program - 1);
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
        seconds = std::max(0.0, sequence.getEndTime());
        if (!(seconds + tail <= 3600.0))
        {
            std::fprintf(stderr, "velk_render: --midi: the file and the tail last more than 3600 seconds\n");
            return 1;
        }
    }
    else
    {
        sequence = Velk::noteScript(a.notes, a.root, seconds);
    }

    const int total = static_cast<int>(std::ceil((seconds + tail) * rate));
    juce::AudioBuffer<float> out(2, total);
    Velk::prepareOffline(processor, rate, blockSize);
    const auto started = std::chrono::steady_clock::now();
    Velk::renderOffline(processor, Velk::toSamplePositions(sequence, rate), blockSize, out);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Encoded in memory, then written through a temporary file: a failed write
    // leaves an old file whole and says why.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(a.outPath);
    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        auto* stream = new juce::MemoryOutputStream(wavBytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, rate, 2, 24, {}, 0));
        if (writer == nullptr)
            delete stream;
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer(out, 0, total))
        {
            std::fprintf(stderr, "velk_render: -o: cannot encode %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    if (const auto written = Velk::writeThroughTemporary(file, 0, wavBytes); written.failed())
    {
        std::fprintf(stderr, "velk_render: -o: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }

    std::printf("%s: %d samples at %.0f Hz, program %d \"%s\"\n", file.getFullPathName().toRawUTF8(), total,
                rate, program, processor.getProgramName(program - 1).toRawUTF8());
    for (int ch = 0; ch < 2; ++ch)
        std::printf("  channel %d: peak %.6f  rms %.6f\n", ch, out.getMagnitude(ch, 0, total),
                    out.getRMSLevel(ch, 0, total));
    if (elapsed > 0.0)
        std::printf("  rendered in %.3f s (%.1fx real time)\n", elapsed, (total / rate) / elapsed);
    return 0;
}
