/*
 * Tests the synthesizer engine end to end. It covers how raw parameter values become the voices'
 * Settings snapshot, how MIDI and on-screen keyboard events start, release and bend nine voices
 * inside 32-sample sub-blocks, how the sample rate is chosen, and what the modulation and
 * published display values read. Most tests build a VelkProcessor, shape it with the AudioChecks
 * helpers (sinePatch, setRole, prepare, render), drive processBlock, then read voice state or
 * rendered audio. The local block helper runs processBlock and then flushes voiceLanes, so that
 * checks reading voice fields see the voices' running state. The later tests check that block
 * sizes, real-time allocation, random patches, the per-sample literal voices and each vector
 * instruction set leave the sound unchanged or within tight bounds.
 */
#include "AllocationCounter.h"
#include "AudioChecks.h"
#include "VectorPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velk;
using namespace AudioChecks;

namespace
{
// Channel numbers are 1-based as in juce::MidiMessage. The tests send controllers on channels from
// 1 to 16 and expect them to act whatever the channel.
juce::MidiMessage controller(int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent(channel, number, value);
}

// Always on channel 1. A 14-bit value v ends up as pitchBend (v − 8192) / 8192, so 0 gives −1 and
// 0x2000 gives 0. The pitch test hears 0 as 220 Hz for A 440, so the unit is octaves.
juce::MidiMessage bend(int value)
{
    return juce::MidiMessage::pitchWheel(1, value);
}

// Runs one block of n samples with the given events at the given positions.
void block(VelkProcessor& p, int n, std::initializer_list<std::pair<juce::MidiMessage, int>> events = {},
           int channels = 2)
{
    // A fresh buffer on each call, so n may be 0 to push events through an empty block; channels
    // lets a test try other layouts.
    juce::AudioBuffer<float> buffer(channels, n);
    juce::MidiBuffer midi;
    for (const auto& [m, pos] : events)
        midi.addEvent(m, pos);
    p.processBlock(buffer, midi);
    // processBlock must consume every event and hand no MIDI back to the host.
    EXPECT_TRUE(midi.isEmpty());
    p.voiceLanes.flush(); // the voices' running state back, for the checks that read it
}

// 'H' held, 'R' sounding with its key up, '-' idle, for voices 0..8.
std::string voiceStates(const VelkProcessor& p)
{
    std::string s;
    for (const auto& v : p.voices)
        s += !v.active ? '-' : (v.held ? 'H' : 'R');
    return s;
}

// Sets every parameter through its host-facing normalised value, so each lands inside its own
// range as the parameter maps it. With corners, each is pushed to 0 or 1 instead.
void randomPatch(VelkProcessor& p, juce::Random& r, bool corners)
{
    for (int row = 0; row < numParams; ++row)
    {
        // Two Randoms with the same seed and the same corners flag make the same sequence of draws
        // here, so two processors receive identical patches, which the comparison tests rely on.
        float u = r.nextFloat();
        if (corners)
            u = r.nextBool() ? 0.0f : 1.0f;
        p.parameters.getParameter(paramDef(row).id)->setValueNotifyingHost(u);
    }
}

// Writes the raw atomic value directly, skipping normalisation and range mapping, so tests can set
// exact values in the units buildSettings reads.
void storeRaw(VelkProcessor& p, int role, float v)
{
    p.rawValues[ids()[role]]->store(v);
}
} // namespace

// Each case changes one raw value and checks one Settings field through a pointer to member.
// Resonance v becomes 0.5 + 0.4 v², so 5 gives 0.5 + 10 = 10.5. LFO delay and drift are divided by
// ten (30 → 3, 10 → 1). Detune, volume and amp attack pass unchanged, even −1.
TEST(SettingsSnapshot, DerivesEachFieldInTheVoicesUnits)
{
    VelkProcessor p;
    prepare(p, 48000.0);
    struct Case
    {
        int role;
        float value;
        float Settings::*field;
        float expected;
    };
    const Case cases[] = {
        {Role::resonance, 0.0f, &Settings::resonance, 0.5f},
        {Role::resonance, 9.8f, &Settings::resonance, 0.5f + 0.4f * 9.8f * 9.8f},
        {Role::resonance, 5.0f, &Settings::resonance, 10.5f},
        {Role::lfoDelay, 30.0f, &Settings::lfoDelay, 3.0f},
        {Role::drift, 10.0f, &Settings::drift, 1.0f},
        {Role::detune, 12.5f, &Settings::detune, 12.5f},
        {Role::volume, 7.0f, &Settings::volume, 7.0f},
        {Role::ampAttack, -1.0f, &Settings::ampAttack, -1.0f},
    };
    for (const auto& c : cases)
    {
        storeRaw(p, c.role, c.value);
        Settings s;
        p.buildSettings(s);
        EXPECT_FLOAT_EQ(s.*c.field, c.expected) << "role " << c.role << " value " << c.value;
    }

    // One snapshot is reused across the filter-line cases. The harmonics are stored once
    // beforehand and checked after the last build.
    Settings s;
    for (int h = 0; h < 16; ++h)
    {
        storeRaw(p, Role::harmonicA + h, 0.5f * static_cast<float>(h));
        storeRaw(p, Role::harmonicB + h, 10.0f - 0.5f * static_cast<float>(h));
    }
    struct Line
    {
        float type, cutoff;
        int expectedType;
        float expectedCutoff;
    };
    // Cutoff v maps to 13.75 · 2^v Hz, so 5 → 440 and 10 → 14080. The type becomes an integer, and
    // these cases expect halves to go to the even neighbour: 2.5 → 2, 3.5 → 4.
    const Line lines[] = {{2.5f, 0.0f, 2, 13.75f},
                          {4.0f, 5.0f, 4, 440.0f},
                          {3.5f, 6.0f, 4, 880.0f},
                          {0.4f, 10.0f, 0, 14080.0f}};
    for (const auto& l : lines)
    {
        storeRaw(p, Role::lineAFilter, l.type);
        storeRaw(p, Role::lineBFilter, l.type);
        storeRaw(p, Role::lineACutoff, l.cutoff);
        storeRaw(p, Role::lineBCutoff, l.cutoff);
        p.buildSettings(s);
        EXPECT_EQ(s.lineType[0], l.expectedType) << l.type;
        EXPECT_EQ(s.lineType[1], l.expectedType) << l.type;
        EXPECT_FLOAT_EQ(s.lineCutoff[0], l.expectedCutoff) << l.cutoff;
        EXPECT_FLOAT_EQ(s.lineCutoff[1], l.expectedCutoff) << l.cutoff;
    }
    for (int h = 0; h < 16; ++h)
    {
        EXPECT_EQ(s.harmonicsA[h], 0.5f * static_cast<float>(h));
        EXPECT_EQ(s.harmonicsB[h], 10.0f - 0.5f * static_cast<float>(h));
    }
    // The snapshot carries the rate that was given to prepare.
    EXPECT_EQ(s.sampleRate, 48000.0);
}

TEST(SettingsSnapshot, PitchOffsetIsBendPlusOctaveStep)
{
    VelkProcessor p;
    prepare(p);
    struct Case
    {
        float octave, bend, offset;
    };
    const Case cases[] = {{0.0f, 0.0f, -2.0f},    {4.22565f, 0.0f, -1.0f}, {5.0f, 0.0f, 0.0f},
                          {10.0f, 0.0f, 1.0f},    {5.0f, 1.0f, 1.0f},      {5.0f, -1.0f, -1.0f},
                          {2.4999f, 0.0f, -1.0f}, {7.5f, 0.5f, 1.5f}};
    for (const auto& c : cases)
    {
        storeRaw(p, Role::octave, c.octave);
        // Set directly in octaves, bypassing MIDI.
        p.pitchBend = c.bend;
        Settings s;
        p.buildSettings(s);
        EXPECT_FLOAT_EQ(s.pitchOffset, c.offset) << c.octave << " bend " << c.bend;
    }
}

// buildSettings must give the same bytes when run again. It must also leave vibrato and lfo, which
// block processing writes, as they were.
TEST(SettingsSnapshot, RebuildChangesNothingAndKeepsTheModulation)
{
    VelkProcessor p;
    prepare(p);
    Settings a;
    a.vibrato = 0.01f;
    a.lfo = -3.0f;
    p.buildSettings(a);
    Settings b = a;
    p.buildSettings(b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Settings)), 0);
    EXPECT_EQ(b.vibrato, 0.01f);
    EXPECT_EQ(b.lfo, -3.0f);

    // A default-constructed Settings holds these values before any build.
    const Settings initial;
    EXPECT_EQ(initial.sampleRate, 44100.0);
    EXPECT_EQ(initial.volume, 5.0f);
    EXPECT_EQ(initial.resonance, 0.7f);
    EXPECT_EQ(initial.lineCutoff[1], 880.0f);
    EXPECT_EQ(initial.lineResonance[0], 3.0f);
}

// Renders 0.6 s of a sine patch and measures the pitch of both channels by zero crossings, within
// 0.1 cent. The octave control shifts whole octaves (0 → 110 Hz, 7.5 → 880 Hz for A 440). The bend
// reaches one octave down, and the rate must not change the pitch up to 192 kHz.
TEST(Engine, PitchOnTheOutput)
{
    struct Case
    {
        double rate;
        float octave;
        int bend; // -1: none
        int note;
        double hz;
    };
    const Case cases[] = {
        {44100.0, 5.0f, -1, 69, 440.0},
        {48000.0, 5.0f, -1, 69, 440.0},
        {96000.0, 5.0f, -1, 69, 440.0},
        {192000.0, 5.0f, -1, 69, 440.0},
        {44100.0, 0.0f, -1, 69, 110.0},
        {44100.0, 2.5f, -1, 69, 220.0},
        {44100.0, 7.5f, -1, 69, 880.0},
        {44100.0, 5.0f, 0, 69, 220.0},
        {44100.0, 5.0f, 0x2000, 69, 440.0},
        {48000.0, 5.0f, 0x3FFF, 69, 440.0 * std::pow(2.0, 8191.0 / 8192.0)},
        {44100.0, 5.0f, -1, 57, 220.0},
    };
    for (const auto& c : cases)
    {
        VelkProcessor p;
        sinePatch(p);
        setRole(p, Role::octave, c.octave);
        prepare(p, c.rate, 512);
        juce::MidiBuffer events;
        if (c.bend >= 0)
            events.addEvent(bend(c.bend), 0);
        events.addEvent(noteOn(c.note), 0);
        const int n = static_cast<int>(c.rate * 0.6);
        const auto out = render(p, n, events);
        const int skip = static_cast<int>(c.rate * 0.1);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Skipping the first 0.1 s keeps the note's onset out of the measurement.
            const double f = zeroCrossingFrequency(out.getReadPointer(ch) + skip, n - skip, c.rate);
            EXPECT_NEAR(centsBetween(f, c.hz), 0.0, 0.1)
                << "rate " << c.rate << " octave " << c.octave << " bend " << c.bend << " channel " << ch;
        }
    }
}

// The steps run in order on one processor, so each expected string depends on all the earlier
// steps. At most six voices are held: a seventh held note releases the oldest held voice and takes
// a free one. With all nine busy, a new note takes the oldest voice whose key is up. Controllers
// 123 and 120 release every voice from any channel.
TEST(Engine, VoiceAllocation)
{
    VelkProcessor p;
    sinePatch(p);
    setRole(p, Role::ampRelease, 10.0f); // released voices keep sounding
    prepare(p);

    struct Step
    {
        std::vector<std::pair<juce::MidiMessage, int>> events;
        const char* states;
        int voice = -1; // a voice to check, with its note
        int note = -1;
    };
    const Step steps[] = {
        {{{noteOn(60), 0},
          {noteOn(61), 0},
          {noteOn(62), 0},
          {noteOn(63), 0},
          {noteOn(64), 0},
          {noteOn(65), 0}},
         "HHHHHH---"},
        {{{noteOn(66), 0}}, "RHHHHHH--", 6, 66},                  // seventh: releases the oldest held
        {{{noteOn(67), 0}, {noteOn(68), 0}}, "RRRHHHHHH", 8, 68}, // eighth and ninth
        {{{noteOn(69), 0}}, "HRRRHHHHH", 0, 69},                  // tenth: oldest voice whose key is up
        {{{noteOn(65), 0}}, "HRRRHHHHH", 5, 65},                  // a held note restarts its own voice
        {{{noteOn(61), 0}}, "HHRRRHHHH", 1, 61},                  // released but sounding: a new voice
        {{{juce::MidiMessage::noteOn(3, 61, (juce::uint8)0), 0}}, "HRRRRHHHH"}, // velocity 0 is a note-off
        {{{noteOff(100), 0}}, "HRRRRHHHH"},                                     // no voice plays it
        {{{controller(1, 64, 127), 0}}, "HRRRRHHHH"},                           // sustain pedal: ignored
        {{{controller(5, 123, 0), 0}}, "RRRRRRRRR"},                            // all notes off
        {{{noteOn(70), 0}, {noteOn(71), 0}}, "RRHHRRRRR", 3, 71}, // the oldest voices whose keys are up
        {{{controller(16, 120, 0), 0}}, "RRRRRRRRR"},             // all sound off
    };
    int index = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        juce::AudioBuffer<float> buffer(2, 32);
        juce::MidiBuffer midi;
        for (const auto& [m, pos] : step.events)
            midi.addEvent(m, pos);
        // A voice that takes a note is stamped after the counter advances, so its age equals
        // noteCounter and the counter has grown.
        const uint32_t before = p.noteCounter;
        p.processBlock(buffer, midi);
        EXPECT_EQ(voiceStates(p), step.states);
        EXPECT_LE(AudioChecks::heldVoices(p), 6);
        if (step.voice >= 0)
        {
            EXPECT_EQ(p.voices[step.voice].note, step.note);
            EXPECT_EQ(p.voices[step.voice].age, p.noteCounter); // stamped with the newest age
            EXPECT_GT(p.noteCounter, before);
        }
    }
}

// Controller 120 moves held voices into their release stage. With a release of 6, the envelope is
// still above 0.99 a block later.
TEST(Engine, AllSoundOffReleasesHeldNotesWithoutCuttingThem)
{
    VelkProcessor p;
    sinePatch(p);
    setRole(p, Role::ampRelease, 6.0f);
    prepare(p);
    block(p, 256, {{noteOn(60), 0}, {noteOn(64), 0}});
    EXPECT_EQ(voiceStates(p), "HH-------");
    block(p, 32, {{controller(9, 120, 0), 0}});
    EXPECT_EQ(voiceStates(p), "RR-------");
    EXPECT_GT(p.voices[0].ampEnv.level, 0.99f); // fading, not cut
}

// The counter starts three below the wrap, and each note advances it before stamping, so the five
// voices get ages 0xFFFFFFFE, 0xFFFFFFFF, 0, 1 and 2. The seventh note must still release voice 0,
// whose age is numerically the largest, so finding the oldest voice has to survive the wrap.
TEST(Engine, OldestVoicesAreFoundAcrossTheNoteCounterWrap)
{
    VelkProcessor p;
    sinePatch(p);
    setRole(p, Role::ampRelease, 10.0f);
    setRole(p, Role::drift, 10.0f); // every voice gets its own copy offsets
    prepare(p);
    p.noteCounter = 0xFFFFFFFDu;
    block(p, 32, {{noteOn(60), 0}, {noteOn(61), 0}, {noteOn(62), 0}, {noteOn(63), 0}, {noteOn(64), 0}});
    EXPECT_EQ(p.voices[2].age, 0u); // wrapped
    block(p, 32, {{noteOn(65), 0}, {noteOn(66), 0}});
    EXPECT_EQ(voiceStates(p), "RHHHHHH--");                 // voice 0, the oldest, made room
    EXPECT_EQ(p.liveCents[0].load(), p.voices[6].cents[0]); // the newest voice is published
    EXPECT_EQ(p.liveCents[1].load(), p.voices[6].cents[1]);
}

// Events act from the start of the 32-sample sub-block that holds them. Positions 32 and 40 render
// the same, as do 0 and 31, while 0 and 32 differ. With 100-sample blocks the sub-blocks are 32,
// 32, 32 and 4, so 96 and 97 share the last one. A note at 40 leaves the first 32 samples silent.
TEST(Engine, EventsActFromTheStartOfTheirSubBlock)
{
    const auto renderWith = [](int position, int blockSize)
    {
        VelkProcessor p;
        sinePatch(p);
        prepare(p, 44100.0, blockSize);
        juce::MidiBuffer events;
        events.addEvent(noteOn(69), position);
        const auto out = render(p, 512, events, blockSize);
        return std::vector<float>(out.getReadPointer(0), out.getReadPointer(0) + 512);
    };
    EXPECT_EQ(renderWith(40, 512), renderWith(32, 512));
    EXPECT_EQ(renderWith(31, 512), renderWith(0, 512));
    EXPECT_NE(renderWith(32, 512), renderWith(0, 512));
    EXPECT_EQ(renderWith(97, 100), renderWith(96, 100)); // 32, 32, 32 and 4
    EXPECT_NE(renderWith(96, 100), renderWith(64, 100));
    const auto late = renderWith(40, 512);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(late[static_cast<size_t>(i)], 0.0f) << i;
}

// The whole instrument under each vector instruction set.
class EngineOnEveryPath : public OnEveryVectorPath
{
};
VELK_ON_EVERY_VECTOR_PATH(EngineOnEveryPath);

// Each partition renders 6000 samples with two notes at the start. It is compared sample by
// sample, to 1e-7, against blocks of 32.
TEST_P(EngineOnEveryPath, BlockSizesDoNotChangeTheSound)
{
    // Program 1 without LFO and vibrato (they step at sub-block starts): any
    // partition of the same samples then renders the same output, blocks of 0
    // samples in between and blocks longer than prepared included.
    const int total = 6000;
    const auto renderIn = [&](int blockSize)
    {
        VelkProcessor p;
        setRoles(p, {{Role::vibratoAmount, 0.0f}, {Role::lfoToWave, 0.0f}, {Role::lfoToFilter, 0.0f}});
        prepare(p, 44100.0, 512);
        juce::AudioBuffer<float> out(2, total);
        juce::AudioBuffer<float> empty(2, 0);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < total; pos += blockSize)
        {
            const int n = std::min(blockSize, total - pos);
            juce::AudioBuffer<float> buffer(2, n);
            midi.clear();
            if (pos == 0)
            {
                midi.addEvent(noteOn(57), 0);
                midi.addEvent(noteOn(64), 0);
            }
            p.processBlock(buffer, midi);
            // A zero-length block follows every real one. The previous call emptied the MIDI
            // buffer, so this block carries no events.
            p.processBlock(empty, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, pos, buffer, ch, 0, n);
        }
        return out;
    };
    const auto reference = renderIn(32);
    EXPECT_GT(peak(reference.getReadPointer(0), total), 0.01f);
    for (int size : {1, 31, 33, 100, 4096})
    {
        const auto out = renderIn(size);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_NEAR(out.getSample(ch, i), reference.getSample(ch, i), 1e-7f)
                    << "blocks of " << size << ", channel " << ch << ", sample " << i;
    }
}

// Zero-length blocks still apply note-offs, pitch bend and controllers, and rebuild the snapshot
// with the new bend, but a note-on needs a sample to start at. The second part shows the same
// boundary inside a 64-sample block: a note-off at 64 still releases, while a note-on at 70 is
// dropped.
TEST(Engine, EmptyBlocksStillReleaseAndBend)
{
    VelkProcessor p;
    sinePatch(p);
    setRole(p, Role::ampRelease, 8.0f);
    prepare(p);
    block(p, 32, {{noteOn(60), 0}, {noteOn(62), 0}});
    block(p, 0, {{noteOff(60), 0}});
    EXPECT_EQ(voiceStates(p), "RH-------");
    block(p, 0, {{bend(0), 0}});
    EXPECT_EQ(p.pitchBend, -1.0f);
    EXPECT_FLOAT_EQ(p.settings.pitchOffset, -1.0f);
    block(p, 0, {{noteOn(70), 0}}); // a note-on past the block's end starts nothing
    EXPECT_EQ(voiceStates(p), "RH-------");
    block(p, 0, {{controller(2, 123, 0), 0}});
    EXPECT_EQ(voiceStates(p), "RR-------");

    // Events at or past the end of a block: releases still count, note-ons do not.
    block(p, 64, {{noteOn(65), 0}});
    EXPECT_EQ(voiceStates(p), "RRH------");
    block(p, 64, {{noteOff(65), 64}, {noteOn(67), 70}});
    EXPECT_EQ(voiceStates(p), "RRR------");
}

// Notes played on the on-screen keyboard wait until a block with samples arrives, then start in
// it. Their releases wait the same way.
TEST(Engine, KeyboardEventsWaitThroughEmptyBlocks)
{
    VelkProcessor p;
    sinePatch(p);
    prepare(p);
    p.keyboardState.noteOn(1, 72, 1.0f);
    block(p, 0);
    EXPECT_EQ(voiceStates(p), "---------");
    block(p, 64);
    EXPECT_EQ(voiceStates(p), "H--------");
    EXPECT_EQ(p.voices[0].note, 72);
    p.keyboardState.noteOff(1, 72, 0.0f);
    block(p, 0);
    block(p, 64);
    EXPECT_FALSE(p.voices[0].held);

    block(p, 64, {{noteOn(50), 10}});
    p.keyboardQueue.showHostKeys();               // the editor's timer
    EXPECT_TRUE(p.keyboardState.isNoteOn(1, 50)); // the host's notes show on the keyboard
}

// Without prepare, the processor must overwrite the 0.5 fill with silence, still consume the
// event, and start no voice.
TEST(Engine, SilentBeforePreparation)
{
    VelkProcessor p;
    juce::AudioBuffer<float> buffer(2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(60), 0);
    p.processBlock(buffer, midi);
    EXPECT_TRUE(midi.isEmpty());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(peak(buffer.getReadPointer(ch), 256), 0.0f);
    EXPECT_FALSE(p.anyVoiceActive());
}

// A rate set on the framework takes precedence over the one passed to prepareToPlay; the prepared
// rate is used only when none was set (0 here). Voices, settings and pitch must all use the
// winning rate, shown by A 440 staying within 0.1 cent.
TEST(Engine, OneSampleRateForVoicesModulationAndEffects)
{
    struct Case
    {
        double frameworkRate, preparedRate, used;
    };
    const Case cases[] = {{0.0, 48000.0, 48000.0}, {96000.0, 44100.0, 96000.0}, {44100.0, 44100.0, 44100.0}};
    for (const auto& c : cases)
    {
        VelkProcessor p;
        sinePatch(p);
        if (c.frameworkRate > 0.0)
            p.setRateAndBufferSizeDetails(c.frameworkRate, 512);
        p.prepareToPlay(c.preparedRate, 512);
        juce::MidiBuffer events;
        events.addEvent(noteOn(69), 0);
        const int n = static_cast<int>(c.used * 0.5);
        const auto out = render(p, n, events);
        EXPECT_EQ(p.sampleRate, c.used);
        EXPECT_EQ(p.settings.sampleRate, c.used);
        const int skip = n / 5;
        const double f = zeroCrossingFrequency(out.getReadPointer(0) + skip, n - skip, c.used);
        EXPECT_NEAR(centsBetween(f, 440.0), 0.0, 0.1) << c.frameworkRate << " / " << c.preparedRate;
    }
}

// prepare stops every voice and restarts the LFO and vibrato phases at 0, but keeps the pitch
// bend. After one more block, the published morph is back to 0.
TEST(Engine, PrepareSilencesVoicesAndRestartsModulation)
{
    VelkProcessor p;
    sinePatch(p);
    prepare(p);
    block(p, 64, {{noteOn(60), 0}, {bend(0x3000), 0}});
    EXPECT_TRUE(p.anyVoiceActive());
    const float bendBefore = p.pitchBend;
    prepare(p);
    EXPECT_EQ(voiceStates(p), "---------");
    EXPECT_EQ(p.lfoPhase, 0.0);
    EXPECT_EQ(p.vibratoPhase, 0.0);
    EXPECT_EQ(p.pitchBend, bendBefore);
    block(p, 32);
    EXPECT_FALSE(p.anyVoiceActive());
    EXPECT_EQ(p.liveMorph.load(), 0.0f);
}

// The LFO output spans ±5. Each case sets a wave number and phase directly, then reads the value
// computed in the next block. With wave 6 the result is the held sample times 5 (0.3 → 1.5). A
// vibrato amount of 0.04 reads 0.02 at vibrato phase 0.25.
TEST(Engine, LfoWavesAndVibrato)
{
    struct Case
    {
        int wave;
        double phase;
        float lfo;
    };
    const Case cases[] = {{0, 0.25, 5.0f},  {0, 0.75, -5.0f}, {1, 0.25, 2.5f},  {1, 0.75, -2.5f},
                          {2, 0.25, -2.5f}, {2, 0.75, 2.5f},  {3, 0.0, -5.0f},  {3, 0.5, 5.0f},
                          {3, 0.25, 0.0f},  {4, 0.25, 5.0f},  {4, 0.75, -5.0f}, {6, 0.5, 1.5f}};
    for (const auto& c : cases)
    {
        VelkProcessor p;
        sinePatch(p);
        setRoles(p, {{Role::lfoWave, static_cast<float>(c.wave)}, {Role::vibratoAmount, 0.04f}});
        prepare(p);
        p.lfoPhase = c.phase;
        p.vibratoPhase = 0.25;
        p.heldSample = 0.3f;
        block(p, 32);
        EXPECT_NEAR(p.settings.lfo, c.lfo, 1e-5f) << "wave " << c.wave << " phase " << c.phase;
        EXPECT_NEAR(p.settings.vibrato, 0.02f, 1e-7f);
    }

    // Noise draws anew in every sub-block; sample and hold only when the phase wraps.
    VelkProcessor p;
    sinePatch(p);
    // At rate −10 the phase moves little per block, yet wave 5 yields a new value in each
    // 32-sample block, always within ±5.
    setRoles(p, {{Role::lfoWave, 5.0f}, {Role::lfoRate, -10.0f}});
    prepare(p);
    std::vector<float> values;
    for (int k = 0; k < 8; ++k)
    {
        block(p, 32);
        values.push_back(p.settings.lfo);
        EXPECT_LE(std::abs(values.back()), 5.0f);
    }
    EXPECT_NE(values[0], values[1]);
    EXPECT_NE(values[1], values[2]);

    setRole(p, Role::lfoWave, 6.0f);
    block(p, 32);
    const float held = p.settings.lfo;
    for (int k = 0; k < 8; ++k)
    {
        block(p, 32);
        EXPECT_EQ(p.settings.lfo, held);
    }
    // Just below 1, so the phase wraps inside the next sub-block; the held value changes only from
    // the sub-block after that.
    p.lfoPhase = 1.0 - 1e-6;
    block(p, 32); // wraps during this sub-block: the next one holds a new value
    block(p, 32);
    EXPECT_NE(p.settings.lfo, held);
}

// Detune 10 publishes cent offsets of −5 and +5. The pulse at phase 0.1 sits at +1, so morph gets
// the full wave-envelope and LFO amounts and ends above 10. With release 0, once every voice has
// faded, all published values return to 0.
TEST(Engine, PublishesTheNewestSoundingVoice)
{
    VelkProcessor p;
    sinePatch(p);
    setRoles(p, {{Role::detune, 10.0f},
                 {Role::waveEnvAmount, 10.0f},
                 {Role::lfoToWave, 10.0f},
                 {Role::lfoWave, 4.0f},
                 {Role::ampRelease, 0.0f}});
    prepare(p);
    EXPECT_FALSE(p.anyVoiceActive());
    p.lfoPhase = 0.1; // pulse at +1: morph 10 + 10
    block(p, 512, {{noteOn(60), 0}, {noteOn(67), 0}});
    EXPECT_TRUE(p.anyVoiceActive());
    // The second note sits in voice 1 and is the newest, so its morph is the one published.
    EXPECT_FLOAT_EQ(p.liveMorph.load(), p.voices[1].morph);
    EXPECT_GT(p.liveMorph.load(), 10.0f); // no upper limit
    EXPECT_NEAR(p.liveCents[0].load(), -5.0f, 1e-4f);
    EXPECT_NEAR(p.liveCents[1].load(), 5.0f, 1e-4f);

    block(p, 32, {{noteOff(60), 0}, {noteOff(67), 0}});
    block(p, 4096);
    EXPECT_FALSE(p.anyVoiceActive());
    EXPECT_EQ(p.liveMorph.load(), 0.0f);
    EXPECT_EQ(p.liveCents[0].load(), 0.0f);
    EXPECT_EQ(p.liveCents[1].load(), 0.0f);
}

// A third output channel must be cleared. A one-channel buffer is written as silence, even while
// the note from the first call is still sounding.
TEST(Engine, ClearsExtraChannelsAndSurvivesAMonoBuffer)
{
    VelkProcessor p;
    sinePatch(p);
    prepare(p);
    juce::AudioBuffer<float> buffer(3, 128);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 128);
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(69), 0);
    p.processBlock(buffer, midi);
    EXPECT_EQ(peak(buffer.getReadPointer(2), 128), 0.0f);
    EXPECT_GT(peak(buffer.getReadPointer(0), 128), 0.0f);

    juce::AudioBuffer<float> mono(1, 128);
    p.processBlock(mono, midi);
    EXPECT_EQ(peak(mono.getReadPointer(0), 128), 0.0f);
}

// Counts heap allocations and frees inside processBlock alone. It runs 400 blocks that mix random
// notes, bends, all-notes-off, keyboard notes and zero-length blocks.
TEST(Engine, BlockProcessingNeitherAllocatesNorFrees)
{
    VelkProcessor p;
    setRoles(p, {{Role::lfoWave, 6.0f},
                 {Role::lfoRate, 5.0f},
                 {Role::detune, 20.0f},
                 {Role::drift, 5.0f},
                 {Role::lineAFilter, 2.0f},
                 {Role::lineBFilter, 4.0f}});
    prepare(p, 48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi); // the first block may settle things

    juce::Random r(3);
    long operations = 0;
    for (int k = 0; k < 400; ++k)
    {
        midi.clear();
        for (int e = 0; e < 6; ++e)
        {
            const int note = 40 + r.nextInt(40);
            midi.addEvent(r.nextBool() ? noteOn(note) : noteOff(note), r.nextInt(256));
        }
        if (k % 5 == 0)
            midi.addEvent(bend(r.nextInt(0x4000)), r.nextInt(256));
        if (k % 50 == 0)
            midi.addEvent(controller(1, 123, 0), 100);
        if (k % 7 == 0)
            p.keyboardState.noteOn(1, 60 + k % 12, 1.0f);
        if (k % 7 == 3)
            p.keyboardState.noteOff(1, 60 + (k - 3) % 12, 0.0f);
        const int n = k % 13 == 0 ? 0 : 1 + r.nextInt(256);
        // avoidReallocating keeps the test's own resizing from allocating, so any count comes from
        // processBlock.
        buffer.setSize(2, n, false, false, true);

        AllocationCounter::Scope scope;
        p.processBlock(buffer, midi);
        operations += scope.count() + scope.frees();
    }
    EXPECT_EQ(operations, 0);
}

// Even trials use only corner values, every fourth trial from the second forces the listed
// extremes, and every third trial runs at 96 kHz. Every block must stay finite and within ±1, and
// the filter states must stay finite.
TEST_P(EngineOnEveryPath, RandomPatchesStayFiniteAndWithinRange)
{
    // Random values over the full ranges and every corner (resonance 9.8, cutoffs
    // 10, morph 20, LFO rate 5, LFO to Filter 10), with notes coming and going.
    juce::Random r(99);
    for (int trial = 0; trial < 24; ++trial)
    {
        VelkProcessor p;
        randomPatch(p, r, trial % 2 == 0);
        if (trial % 4 == 1)
            setRoles(p, {{Role::resonance, 9.8f},
                         {Role::cutoff1, 10.0f},
                         {Role::cutoff2, 10.0f},
                         {Role::cutoff3, 10.0f},
                         {Role::waveEnvAmount, 10.0f},
                         {Role::lfoToWave, 10.0f},
                         {Role::lfoRate, 5.0f},
                         {Role::lfoToFilter, 10.0f},
                         {Role::shift1, 10.0f},
                         {Role::shift2, 10.0f},
                         {Role::volume, 10.0f}});
        prepare(p, trial % 3 == 0 ? 96000.0 : 44100.0, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        for (int k = 0; k < 150; ++k)
        {
            midi.clear();
            if (k % 10 == 0)
                for (int e = 0; e < 4; ++e)
                    midi.addEvent(r.nextBool() ? noteOn(r.nextInt(128)) : noteOff(r.nextInt(128)),
                                  r.nextInt(64));
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float* x = buffer.getReadPointer(ch);
                ASSERT_TRUE(allFinite(x, 64)) << "trial " << trial << " block " << k;
                ASSERT_LE(peak(x, 64), 1.0f) << "trial " << trial << " block " << k;
            }
        }
        for (const auto& v : p.voices)
        {
            EXPECT_TRUE(std::isfinite(v.mainFilters[0].ic1) && std::isfinite(v.mainFilters[0].ic2));
            EXPECT_TRUE(std::isfinite(v.lineFilters[0].svf.ic1) && std::isfinite(v.lineFilters[1].svf.ic2));
        }
    }
}

// Both processors get the same program, or the same random patch from two Randoms with one seed,
// and the same engine seed, so only the literal flag differs. Nine notes start 37 samples apart
// and are released from sample 14000 on. The worst sample difference must stay under 1e-5.
TEST_P(EngineOnEveryPath, NineVoicesSoundAsTheLiteralForm)
{
    // The whole instrument with its fast voices against the same instrument
    // with the per-sample voices: factory programs and random patches, nine
    // voices, all effects.
    double worst = 0.0;
    for (int trial = 0; trial < 6; ++trial)
    {
        VelkProcessor fast, literal;
        for (auto* p : {&fast, &literal})
        {
            if (trial < 3)
                p->setCurrentProgram(trial * 40);
            p->random.setSeed(trial);
        }
        if (trial >= 3)
        {
            juce::Random a(trial), b(trial);
            randomPatch(fast, a, trial == 5);
            randomPatch(literal, b, trial == 5);
        }
        for (auto& v : literal.voices)
            v.literal = true;
        juce::MidiBuffer events;
        for (int k = 0; k < 9; ++k)
        {
            events.addEvent(noteOn(36 + 5 * k), 37 * k);
            events.addEvent(noteOff(36 + 5 * k), 14000 + 300 * k);
        }
        prepare(fast, 44100.0, 256);
        prepare(literal, 44100.0, 256);
        const int n = 20000;
        const auto a = render(fast, n, events, 256);
        const auto b = render(literal, n, events, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                worst =
                    std::max(worst, static_cast<double>(std::abs(a.getSample(ch, i) - b.getSample(ch, i))));
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(VectorPaths, TheWholeInstrumentAgreesOnEverySet)
{
    // The lanes and the effects run the same float operations under every
    // instruction set but for the harmonic sums, whose multiply-adds AVX2 and
    // AVX-512 fuse: those two must give the same bits, the plain set must stay
    // within the fast form's bound of them. Factory programs and random patches,
    // nine voices with notes coming and going, all effects.
    for (int trial = 0; trial < 4; ++trial)
    {
        std::vector<juce::AudioBuffer<float>> outputs;
        std::vector<VectorIsa> sets;
        forEachVectorIsa(
            [&](VectorIsa isa)
            {
                VelkProcessor p;
                if (trial < 2)
                    p.setCurrentProgram(17 + 50 * trial);
                else
                {
                    juce::Random r(trial);
                    randomPatch(p, r, trial == 3);
                }
                p.random.setSeed(trial);
                juce::MidiBuffer events;
                for (int k = 0; k < 12; ++k)
                {
                    events.addEvent(noteOn(40 + 4 * k), 301 * k);
                    events.addEvent(noteOff(40 + 4 * k), 5000 + 211 * k);
                }
                prepare(p, 48000.0, 200);
                outputs.push_back(render(p, 12000, events, 200));
                sets.push_back(isa);
            });
        // Index 1 is the first wide set. With only the plain set, there is nothing to compare and
        // the loop below does not run.
        const size_t wide = sets.size() > 1 ? 1 : 0; // plain comes first
        for (size_t k = 1; k < outputs.size(); ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float* a = outputs[k].getReadPointer(ch);
                // Every wide set must match the first wide set bit for bit, while the plain output
                // may differ from each by up to 1e-5.
                ASSERT_EQ(std::memcmp(a, outputs[wide].getReadPointer(ch), sizeof(float) * 12000), 0)
                    << vectorIsaName(sets[k]) << " against " << vectorIsaName(sets[wide]) << ", trial "
                    << trial << ", channel " << ch;
                float worst = 0.0f;
                for (int i = 0; i < 12000; ++i)
                    worst = std::max(worst, std::abs(a[i] - outputs[0].getSample(ch, i)));
                EXPECT_LT(worst, 1e-5f) << vectorIsaName(sets[k]) << " against plain, trial " << trial;
            }
    }
}
