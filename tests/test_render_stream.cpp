// velk_render's output made block by block: the same samples, file and levels
// as a render held whole in memory, event times past the framework's sample
// positions, and memory that does not grow with the length.
#include "AllocationCounter.h"
#include "TempFolder.h"

#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"
#include "presets/SafeWrite.h"
#include "tools/render/WavStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The render tool's output as it was made before: the whole render in one
// buffer, encoded in memory at once.
juce::MemoryBlock wavHeldWhole(const juce::AudioBuffer<float>& out, double rate)
{
    juce::MemoryBlock bytes;
    // The writer takes ownership of the stream only once it is created, so the failure branch
    // deletes it itself; false writes from the block's start instead of appending.
    auto* stream = new juce::MemoryOutputStream(bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(stream, rate, 2, 24, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer == nullptr)
    {
        delete stream;
        return bytes;
    }
    EXPECT_TRUE(writer->writeFromAudioSampleBuffer(out, 0, out.getNumSamples()));
    // Resetting the writer finishes the file, filling in the header sizes, before the bytes are
    // returned.
    writer.reset();
    return bytes;
}

// Events with what a MIDI file may hold beside notes.
juce::MidiMessageSequence mixedEvents()
{
    // A tempo meta event, a system-exclusive message and a pitch bend sit among two notes, so the
    // streamed render must handle non-note events as the whole render does; sort orders them by
    // time.
    juce::MidiMessageSequence s;
    s.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    s.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0.0);
    const juce::uint8 sysex[] = {0x7d, 0x01};
    s.addEvent(juce::MidiMessage::createSysExMessage(sysex, 2), 0.1);
    s.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8)90), 0.25);
    s.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 0.3);
    s.addEvent(juce::MidiMessage::noteOff(1, 60), 0.5);
    s.addEvent(juce::MidiMessage::noteOff(1, 67), 0.8);
    s.sort();
    return s;
}

// Empty when both buffers have equal lengths and equal samples on channels 0 and 1, otherwise
// where they first differ, so a failure names a sample.
juce::String firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return "lengths " + juce::String(a.getNumSamples()) + " and " + juce::String(b.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return "channel " + juce::String(ch) + ", sample " + juce::String(i);
    return {};
}
} // namespace

TEST(RenderStream, BlocksMakeTheSameSamplesFileAndLevelsAsARenderHeldWhole)
{
    // Cases vary program, note script, length, tail, rate and block, including blocks of one, a
    // length that is not a multiple of the block, and zero length.
    struct Case
    {
        const char* what;
        int program;
        const char* notes; // a note script, or nullptr for mixedEvents
        double seconds, tail, rate;
        int block;
    } cases[] = {
        // Eighths at 44100 Hz fall on half samples: both round to even.
        {"arpeggio at 44100 Hz", 5, "arpeggio", 1.3, 0.4, 44100.0, 100},
        {"nine voices at 96000 Hz", 17, "nine", 2.0, 0.0, 96000.0, 512},
        {"a chord in blocks of one", 30, "chord", 0.02, 0.01, 48000.0, 1},
        {"a last block cut short", 2, "held", 0.5, 0.3, 22050.0, 333},
        {"meta events, system exclusive and a bend", 9, nullptr, 0.8, 0.5, 44100.0, 77},
        {"nothing to render", 1, "held", 0.0, 0.0, 44100.0, 512},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto sequence = c.notes != nullptr ? Velk::noteScript(c.notes, 60, c.seconds) : mixedEvents();
        // Lengths round up to whole samples: 2.0 s at 96000 Hz gives 192000, and the last case
        // gives 0.
        const int total = (int)std::ceil((c.seconds + c.tail) * c.rate);

        // The reference: one processor renders the whole sequence, already converted to sample
        // positions, into a single buffer.
        VelkProcessor whole;
        whole.setCurrentProgram(c.program - 1);
        Velk::prepareOffline(whole, c.rate, c.block);
        juce::AudioBuffer<float> held(2, total);
        Velk::renderOffline(whole, Velk::toSamplePositions(sequence, c.rate), c.block, held);

        // A second processor with the same program and preparation renders through the overload
        // that takes the sequence in seconds and hands each block to a sink.
        VelkProcessor streamed;
        streamed.setCurrentProgram(c.program - 1);
        Velk::prepareOffline(streamed, c.rate, c.block);
        juce::AudioBuffer<float> blocks(2, total);
        VelkTools::Levels levels;
        TempFolder temp("velk_stream");
        const auto file = temp.folder.getChildFile("out.wav");
        int pos = 0;
        bool blockTooLong = false;
        const auto written = Velk::writeThroughTemporary(
            file, 0,
            [&](juce::OutputStream& out)
            {
                VelkTools::WavStream wav(out, c.rate);
                const bool all = Velk::renderOffline(streamed, sequence, c.rate, c.block, total,
                                                     [&](const juce::AudioBuffer<float>& block)
                                                     {
                                                         const int n = block.getNumSamples();
                                                         // A block longer than asked, or one running past
                                                         // total, makes the sink return false so the render
                                                         // stops; otherwise the block is copied at pos, added
                                                         // to the levels and the WAV stream, and the stream's
                                                         // result is passed on.
                                                         blockTooLong |= n > c.block || pos + n > total;
                                                         if (blockTooLong)
                                                             return false;
                                                         for (int ch = 0; ch < 2; ++ch)
                                                             blocks.copyFrom(ch, pos, block, ch, 0, n);
                                                         pos += n;
                                                         levels.add(block);
                                                         return wav.add(block);
                                                     });
                // finish runs even when rendering stopped early, and the writer succeeds only if
                // both held.
                return wav.finish() && all;
            });
        ASSERT_TRUE(written.wasOk()) << written.getErrorMessage();
        EXPECT_FALSE(blockTooLong);
        EXPECT_EQ(pos, total);
        EXPECT_EQ(firstDifference(blocks, held), "");

        juce::MemoryBlock onDisk;
        ASSERT_TRUE(file.loadFileAsData(onDisk));
        // The streamed file must match, byte for byte, a whole-buffer encoding of the reference
        // samples, so its header must agree with one written at once.
        EXPECT_TRUE(onDisk == wavHeldWhole(held, c.rate)) << onDisk.getSize() << " bytes";
        EXPECT_EQ(levels.samples(), total);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Running peak and RMS must equal the buffer's own exactly, not nearly.
            EXPECT_EQ(levels.peak(ch), held.getMagnitude(ch, 0, total)) << ch;
            EXPECT_EQ(levels.rms(ch), held.getRMSLevel(ch, 0, total)) << ch;
        }
        // Only one entry may remain in the folder, the output file itself.
        EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    }
}

TEST(RenderStream, EventsPastTheFrameworksSamplePositionsComeAtTheirSample)
{
    const double rate = 768000.0;
    // That is 2304000000 samples, above an int's 2147483647.
    const juce::int64 total = 3000LL * 768000; // past the range of an int
    juce::MidiMessageSequence s;
    const auto note = [&s](int n, double seconds)
    { s.addEvent(juce::MidiMessage::noteOn(1, n, 0.5f), seconds); };
    note(1, 0.0);
    note(2, 0.5 / rate); // a tie: to the even sample 0
    note(3, 1.5 / rate); // and 2
    // 2900 s is sample 2227200000, offset 10 in the third case's block from 2227199990.
    note(4, 2900.0);
    // 2999.9999 s is 2303999923.2 samples, rounded to 2303999923, offset 435 in the last block.
    note(5, 2999.9999);
    note(6, 3000.0); // the end: not sent
    // Notes 7 to 10 have negative, not-a-number, infinite or huge times and appear in no expected
    // list, so they must be dropped, not pulled into a block.
    note(7, -1.0);
    note(8, std::numeric_limits<double>::quiet_NaN());
    note(9, std::numeric_limits<double>::infinity());
    note(10, 1e300);
    const juce::uint8 sysex[] = {0x7d};
    // The system-exclusive and tempo events at 2900 s are absent from the third case's list; only
    // note 4 comes through there.
    s.addEvent(juce::MidiMessage::createSysExMessage(sysex, 1), 2900.0);
    s.addEvent(juce::MidiMessage::tempoMetaEvent(1), 2900.0);

    struct Case
    {
        juce::int64 start;
        int n;
        std::vector<std::pair<int, int>> events; // note, sample within the block
    } cases[] = {
        {0, 4, {{1, 0}, {2, 0}, {3, 2}}},
        {4, 1000, {}},
        {2227199990LL, 512, {{4, 10}}},
        {total - 512, 512, {{5, 512 - 77}}},
    };
    // Built once and filled for increasing starts; each fill must replace what the block held, as
    // the placeholder note 100 shows.
    Velk::TimedEvents events(s, rate, total);
    juce::MidiBuffer block;
    block.addEvent(juce::MidiMessage::noteOn(1, 100, 0.5f), 0); // replaced by the first fill
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        events.fill(block, c.start, c.n);
        std::vector<std::pair<int, int>> got;
        for (const auto m : block)
            got.emplace_back(m.getMessage().getNoteNumber(), m.samplePosition);
        EXPECT_EQ(got, c.events);
    }
}

TEST(RenderStream, MemoryDoesNotGrowWithTheLength)
{
    // The same allocations for one second and for ten; the blocks add up.
    const auto run = [](double seconds, long& allocations)
    {
        VelkProcessor p;
        Velk::prepareOffline(p, 44100.0, 256);
        const auto sequence = Velk::noteScript("nine", 48, seconds);
        const auto total = (juce::int64)std::ceil(seconds * 44100.0);
        juce::int64 samples = 0, blocks = 0;
        // The scope opens after preparation and the note script, so only the render's own
        // allocations are counted.
        AllocationCounter::Scope scope;
        const bool all = Velk::renderOffline(p, sequence, 44100.0, 256, total,
                                             [&](const juce::AudioBuffer<float>& block)
                                             {
                                                 samples += block.getNumSamples();
                                                 ++blocks;
                                                 return true;
                                             });
        allocations = scope.count();
        EXPECT_TRUE(all);
        EXPECT_EQ(samples, total);
        // 256-sample blocks with a shorter last one: 44100 samples make 173 blocks.
        EXPECT_EQ(blocks, (total + 255) / 256);
    };
    long shortRender = 0, longRender = 0;
    run(1.0, shortRender);
    run(10.0, longRender);
    EXPECT_EQ(longRender, shortRender);

    // A length past an int's range starts in whole blocks and stops when the
    // sink does.
    VelkProcessor p;
    Velk::prepareOffline(p, 768000.0, 4096);
    int blocks = 0;
    const bool all =
        Velk::renderOffline(p, Velk::noteScript("held", 60, 3000.0), 768000.0, 4096, 3000LL * 768000,
                            [&](const juce::AudioBuffer<float>& block)
                            {
                                EXPECT_EQ(block.getNumSamples(), 4096);
                                // The sink returns false on its third block; the render must stop
                                // there, report false and have delivered only full blocks of 4096.
                                return ++blocks < 3;
                            });
    EXPECT_FALSE(all);
    EXPECT_EQ(blocks, 3);
}
