// Renders notes through the instrument into a WAV file, for listening and for
// rough speed checks.
#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"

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
              "  -o FILE            the WAV file to write (24 bit)");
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

    int program = 1, root = 60, blockSize = 512;
    double seconds = 2.0, tail = 1.0, rate = 44100.0, trim = 0.0;
    juce::String notes = "held", patchPath, midiPath, outPath;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        const juce::String value = hasValue ? juce::String(argv[i + 1]) : juce::String();
        if (arg == "-h" || arg == "--help")
        {
            usage();
            return 0;
        }
        if (!hasValue)
        {
            usage();
            return 2;
        }
        ++i;
        if (arg == "--program")
            program = value.getIntValue();
        else if (arg == "--patch")
            patchPath = value;
        else if (arg == "--trim")
            trim = value.getDoubleValue();
        else if (arg == "--notes")
            notes = value;
        else if (arg == "--note")
            root = value.getIntValue();
        else if (arg == "--midi")
            midiPath = value;
        else if (arg == "--seconds")
            seconds = value.getDoubleValue();
        else if (arg == "--tail")
            tail = value.getDoubleValue();
        else if (arg == "--rate")
            rate = value.getDoubleValue();
        else if (arg == "--block")
            blockSize = value.getIntValue();
        else if (arg == "-o")
            outPath = value;
        else
        {
            usage();
            return 2;
        }
    }
    if (outPath.isEmpty() || !(rate >= 8000.0 && rate <= 768000.0) || blockSize < 1 || !(seconds >= 0.0) ||
        !(tail >= 0.0) || seconds + tail > 3600.0 || !(trim == 0.0 || (trim >= 1.0 && trim <= 6.0)))
    {
        usage();
        return 2;
    }

    VelkProcessor processor;
    if (program < 1 || program > processor.getNumPrograms())
    {
        std::fprintf(stderr, "velk_render: no program %d\n", program);
        return 1;
    }
    processor.setCurrentProgram(program - 1);
    if (patchPath.isNotEmpty())
        processor.loadPatchFile(juce::File::getCurrentWorkingDirectory().getChildFile(patchPath));
    if (trim > 0.0)
        processor.currentTrim.store((float)trim);

    juce::MidiMessageSequence sequence;
    if (midiPath.isNotEmpty())
    {
        if (!readMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath), sequence))
        {
            std::fprintf(stderr, "velk_render: cannot read MIDI file %s\n", midiPath.toRawUTF8());
            return 1;
        }
        seconds = std::max(0.0, sequence.getEndTime());
    }
    else
    {
        sequence = Velk::noteScript(notes, root, seconds);
        if (sequence.getNumEvents() == 0)
        {
            usage();
            return 2;
        }
    }

    const int total = static_cast<int>(std::ceil((seconds + tail) * rate));
    juce::AudioBuffer<float> out(2, total);
    Velk::prepareOffline(processor, rate, blockSize);
    const auto started = std::chrono::steady_clock::now();
    Velk::renderOffline(processor, Velk::toSamplePositions(sequence, rate), blockSize, out);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(outPath);
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (stream != nullptr && stream->openedOk())
        writer.reset(wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        std::fprintf(stderr, "velk_render: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer(out, 0, total);
    writer.reset();

    std::printf("%s: %d samples at %.0f Hz, program %d \"%s\"\n", file.getFullPathName().toRawUTF8(), total,
                rate, program, processor.getProgramName(program - 1).toRawUTF8());
    for (int ch = 0; ch < 2; ++ch)
        std::printf("  channel %d: peak %.6f  rms %.6f\n", ch, out.getMagnitude(ch, 0, total),
                    out.getRMSLevel(ch, 0, total));
    if (elapsed > 0.0)
        std::printf("  rendered in %.3f s (%.1fx real time)\n", elapsed, (total / rate) / elapsed);
    return 0;
}
