// MIDI as hosts send it, the odd parts included: system exclusive, floods,
// blocks longer than prepared and events before the block's start. The audio
// thread allocates nothing for any of it, and no note hangs.

#include "AllocationCounter.h"
#include "AudioChecks.h"
#include "core/Releases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <thread>

using namespace Velk;

namespace
{
constexpr int preparedBlock = 256;

juce::MidiMessage sysex(int length)
{
    std::vector<juce::uint8> body((size_t)length, 0x11);
    return juce::MidiMessage::createSysExMessage(body.data(), length);
}

struct Block
{
    const char* name;
    int samples;
    std::function<void(juce::MidiBuffer&)> fill;
};

const Block midiBlocks[] = {
    {"sysex", preparedBlock,
     [](juce::MidiBuffer& m)
     {
         m.addEvent(sysex(9), 0);
         m.addEvent(sysex(300), 10);
         m.addEvent(AudioChecks::noteOn(64), 20);
         m.addEvent(sysex(4000), 30);
     }},
    {"a flood of notes", preparedBlock,
     [](juce::MidiBuffer& m)
     {
         for (int i = 0; i < 6000; ++i)
             m.addEvent(i % 2 == 0 ? AudioChecks::noteOn(40 + i % 40)
                                   : AudioChecks::noteOff(40 + (i - 1) % 40),
                        i % preparedBlock);
     }},
    {"a flood of bends past the end", preparedBlock,
     [](juce::MidiBuffer& m)
     {
         for (int i = 0; i < 3000; ++i)
             m.addEvent(juce::MidiMessage::pitchWheel(1, i % 16384), preparedBlock + i);
     }},
    {"a block longer than prepared", preparedBlock * 16 + 7,
     [](juce::MidiBuffer& m)
     {
         m.addEvent(AudioChecks::noteOn(62), 100);
         m.addEvent(AudioChecks::noteOff(62), preparedBlock * 9);
     }},
    {"events before the start", preparedBlock,
     [](juce::MidiBuffer& m)
     {
         m.addEvent(AudioChecks::noteOn(50), -1);
         m.addEvent(AudioChecks::noteOn(51), INT_MIN);
     }},
};

// Presses the notes from `first` to `last` in one block.
void holdNotes(VelkProcessor& p, juce::AudioBuffer<float>& audio, int first, int last)
{
    juce::MidiBuffer m;
    for (int note = first; note <= last; ++note)
        m.addEvent(AudioChecks::noteOn(note), 0);
    p.processBlock(audio, m);
}
} // namespace

TEST(HostMidi, NothingIsAllocatedOnTheAudioThread)
{
    for (const auto& b : midiBlocks)
    {
        SCOPED_TRACE(b.name);
        VelkProcessor p;
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        AudioChecks::sinePatch(p, 5.0f);
        // The host's buffers are filled before its audio thread runs.
        juce::AudioBuffer<float> audio(2, b.samples);
        juce::MidiBuffer first, second;
        b.fill(first);
        b.fill(second);
        p.keyboardState.noteOn(1, 70, 1.0f); // the on-screen keyboard's queue too

        long allocations = 0;
        {
            AllocationCounter::Scope scope;
            p.processBlock(audio, first);
            p.processBlock(audio, second);
            allocations = scope.count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_TRUE(first.isEmpty());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(AudioChecks::allFinite(audio.getReadPointer(ch), b.samples));
    }
}

TEST(HostMidi, SystemExclusivePassesOverWithoutHarm)
{
    VelkProcessor p;
    AudioChecks::prepare(p, 44100.0, preparedBlock);
    juce::AudioBuffer<float> audio(2, preparedBlock);
    juce::MidiBuffer m;
    midiBlocks[0].fill(m);
    p.processBlock(audio, m);
    EXPECT_EQ(AudioChecks::heldVoices(p), 1) << "the note between the messages starts";
}

TEST(HostMidi, AFloodIsCutAtTheCap)
{
    VelkProcessor p;
    AudioChecks::prepare(p, 44100.0, preparedBlock);
    juce::AudioBuffer<float> audio(2, preparedBlock);
    juce::MidiBuffer m;
    for (int i = 0; i < VelkProcessor::maxEventsPerBlock; ++i)
        m.addEvent(juce::MidiMessage::controllerEvent(1, 7, 1), 0);
    m.addEvent(AudioChecks::noteOn(60), 1); // past the cap
    p.processBlock(audio, m);
    EXPECT_EQ(AudioChecks::heldVoices(p), 0);

    m.clear();
    for (int i = 0; i < VelkProcessor::maxEventsPerBlock - 1; ++i)
        m.addEvent(juce::MidiMessage::controllerEvent(1, 7, 1), 0);
    m.addEvent(sysex(64), 0);                                     // does not count
    m.addEvent(juce::MidiMessage::aftertouchChange(1, 60, 5), 0); // nor does aftertouch
    m.addEvent(AudioChecks::noteOn(60), 1);
    p.processBlock(audio, m);
    EXPECT_EQ(AudioChecks::heldVoices(p), 1);
}

// A long block sounds as the same block handed over in prepared-size pieces.
TEST(HostMidi, ALongBlockSoundsAsItsPieces)
{
    const int length = preparedBlock * 5;
    juce::AudioBuffer<float> results[2];
    for (int k = 0; k < 2; ++k)
    {
        VelkProcessor p;
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        AudioChecks::sinePatch(p, 5.0f);
        juce::MidiBuffer events;
        events.addEvent(AudioChecks::noteOn(60), 40);
        results[k] = AudioChecks::render(p, length, events, k == 0 ? length : preparedBlock);
    }
    for (int i = 0; i < length; ++i)
        ASSERT_EQ(results[0].getSample(0, i), results[1].getSample(0, i)) << i;
    EXPECT_GT(AudioChecks::rms(results[0].getReadPointer(0) + length / 2, length / 2), 0.01);
}

TEST(HostMidi, EventsBeforeTheStartActAtTheStart)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage release;
        int position;
    };
    const Case cases[] = {
        {"note-off at -1", AudioChecks::noteOff(60), -1},
        {"note-off at INT_MIN", AudioChecks::noteOff(60), INT_MIN},
        {"velocity 0 at -1", juce::MidiMessage::noteOn(1, 60, (juce::uint8)0), -1},
        {"all notes off at -1", juce::MidiMessage::allNotesOff(1), -1},
        {"all sound off at INT_MIN", juce::MidiMessage::allSoundOff(1), INT_MIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelkProcessor p;
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        juce::AudioBuffer<float> audio(2, preparedBlock);
        juce::MidiBuffer m;
        m.addEvent(AudioChecks::noteOn(60), 0);
        p.processBlock(audio, m);
        ASSERT_EQ(AudioChecks::heldVoices(p), 1);

        m.clear();
        m.addEvent(c.release, c.position);
        p.processBlock(audio, m);
        EXPECT_EQ(AudioChecks::heldVoices(p), 0);
    }
}

// Past the cap the host's releases still reach the voices: the cap bounds the
// work, not what was played. Each flood fills the cap before a release of the
// held note, which then falls silent within its release time.
TEST(HostMidi, ReleasesPastTheCapStillRelease)
{
    struct Flood
    {
        const char* what;
        std::function<juce::MidiMessage(int)> event;
    };
    const Flood floods[] = {
        {"controllers", [](int i) { return juce::MidiMessage::controllerEvent(1, 7, i % 128); }},
        {"pitch bends", [](int i) { return juce::MidiMessage::pitchWheel(1, (i * 37) % 16384); }},
        {"note-offs of other notes", [](int i) { return AudioChecks::noteOff(70 + i % 20); }},
        {"all three",
         [](int i)
         {
             return i % 3 == 0   ? juce::MidiMessage::controllerEvent(1, 1, i % 128)
                    : i % 3 == 1 ? juce::MidiMessage::pitchWheel(1, 8192)
                                 : AudioChecks::noteOff(70);
         }},
    };
    struct Release
    {
        const char* what;
        juce::MidiMessage event;
    };
    const Release releases[] = {
        {"note-off", AudioChecks::noteOff(60)},
        {"note-on of velocity 0", juce::MidiMessage::noteOn(1, 60, (juce::uint8)0)},
        {"all notes off", juce::MidiMessage::allNotesOff(1)},
        {"all sound off", juce::MidiMessage::allSoundOff(1)},
    };
    for (const auto& flood : floods)
        for (const auto& release : releases)
        {
            SCOPED_TRACE(juce::String(flood.what) + ", then " + release.what);
            VelkProcessor p;
            AudioChecks::prepare(p, 44100.0, preparedBlock);
            AudioChecks::sinePatch(p, 5.0f);
            juce::AudioBuffer<float> audio(2, preparedBlock);
            juce::MidiBuffer m;
            m.addEvent(AudioChecks::noteOn(60), 0);
            p.processBlock(audio, m);
            ASSERT_EQ(AudioChecks::heldVoices(p), 1);

            m.clear();
            for (int i = 0; i < 1100; ++i)
                m.addEvent(flood.event(i), i * 4 / 1100);
            m.addEvent(release.event, 4);
            p.processBlock(audio, m);
            EXPECT_EQ(AudioChecks::heldVoices(p), 0);

            // A second of the release: silence at its end.
            const auto tail = AudioChecks::render(p, 44100);
            EXPECT_LT(AudioChecks::peak(tail.getReadPointer(0) + 40000, 4100), 1e-4f);
            EXPECT_FALSE(p.anyVoiceActive());
        }
}

// Past the cap the wheel's last position still counts: a bend flood that ends
// at the centre leaves the pitch unbent.
TEST(HostMidi, TheLastBendPastTheCapCounts)
{
    VelkProcessor p;
    AudioChecks::prepare(p, 44100.0, preparedBlock);
    juce::AudioBuffer<float> audio(2, preparedBlock);
    juce::MidiBuffer m;
    for (int i = 0; i < 1100; ++i)
        m.addEvent(juce::MidiMessage::pitchWheel(1, 16383), i % 100);
    m.addEvent(juce::MidiMessage::pitchWheel(1, 8192), 100);
    p.processBlock(audio, m);
    EXPECT_EQ(p.pitchBend, 0.0f);
}

// The on-screen keyboard's notes beside a full block of host events: however
// many wait, merging them allocates nothing on the audio thread, and a key let
// go past the queue's room is still released.
TEST(HostMidi, KeyboardNotesBesideAFullBlockNeitherAllocateNorHang)
{
    VelkProcessor p;
    AudioChecks::prepare(p, 44100.0, preparedBlock);
    AudioChecks::sinePatch(p, 5.0f);
    juce::AudioBuffer<float> audio(2, preparedBlock);
    juce::MidiBuffer host;
    for (int i = 0; i < 1100; ++i)
        host.addEvent(juce::MidiMessage::controllerEvent(1, 7, i % 128), i % preparedBlock);

    p.keyboardState.noteOn(1, 72, 1.0f);
    for (int i = 0; i < 3000; ++i)
        p.keyboardState.noteOn(1, 40, 1.0f); // every press waits, the same key again
    p.keyboardState.noteOff(1, 72, 0.0f);

    long allocations = 0;
    {
        AllocationCounter::Scope scope;
        p.processBlock(audio, host);
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    int held72 = 0, held40 = 0;
    for (const auto& v : p.voices)
        if (v.active && v.held)
        {
            held72 += v.note == 72 ? 1 : 0;
            held40 += v.note == 40 ? 1 : 0;
        }
    EXPECT_EQ(held72, 0) << "the key let go is released";
    EXPECT_EQ(held40, 1) << "the key still down sounds";
    EXPECT_TRUE(p.keyboardState.isNoteOn(1, 40));
}

// What lets notes go, as the processor's cap and the LV2 input both read it:
// channels do not count, the velocity byte's high bit does not either, and
// nothing that does not release (the sustain pedal, whose release the voices
// do not read) takes a release's place.
TEST(HostMidi, WhatReleasesIsOneRule)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int key;
    };
    const Case cases[] = {
        {"note-off", {0x80, 60, 64}, 60},
        {"note-off on channel 16", {0x8F, 127, 0}, 127},
        {"note-on of velocity 0", {0x90, 0, 0}, 0},
        {"note-on of velocity 0 with its high bit set", {0x93, 61, 0x80}, 61},
        {"a note byte with its high bit set", {0x80, 0xBC, 0}, 60},
        {"all sound off", {0xB5, 120, 0}, releaseAllSound},
        {"all notes off", {0xBF, 123, 0}, releaseAllNotes},
        {"note-on", {0x90, 60, 1}, -1},
        {"sustain pedal up", {0xB0, 64, 0}, -1},
        {"reset all controllers", {0xB0, 121, 0}, -1},
        {"poly aftertouch of 0", {0xA0, 60, 0}, -1},
        {"pitch bend", {0xE0, 0, 64}, -1},
        {"program change", {0xC0, 120}, -1},
        {"a note-off of 2 bytes", {0x80, 60}, -1},
        {"nothing", {}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(releaseKey(c.bytes.data(), c.bytes.size()), c.key);
        EXPECT_EQ(releasesOneNote(c.bytes.data(), c.bytes.size()), c.key >= 0 && c.key < releaseAllSound);
    }
}

// A host's panic past the cap, in either order: a release of every note on
// every channel leaves nothing held.
TEST(HostMidi, APanicPastTheCapReleasesEveryNote)
{
    for (const bool noteByNote : {true, false})
    {
        SCOPED_TRACE(noteByNote ? "note by note" : "channel by channel");
        VelkProcessor p;
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        juce::AudioBuffer<float> audio(2, preparedBlock);
        holdNotes(p, audio, 60, 84);
        ASSERT_GT(AudioChecks::heldVoices(p), 0);
        juce::MidiBuffer m;
        for (int k = 0; k < 16 * 128; ++k)
        {
            const int note = noteByNote ? k / 16 : k % 128, channel = noteByNote ? k % 16 : k / 128;
            m.addEvent(juce::MidiMessage::noteOff(channel + 1, note), k / 8);
        }
        p.processBlock(audio, m);
        EXPECT_EQ(AudioChecks::heldVoices(p), 0);
    }
}

// Past the cap a block keeps one release a key: floods of releases after a
// full block of controllers fit the room the processor reserved, so the audio
// thread allocates nothing, and every held note still goes.
TEST(HostMidi, ReleasesPastTheCapKeepOneAKeyWithoutAllocating)
{
    struct Flood
    {
        const char* what;
        std::function<juce::MidiMessage(int)> release;
    };
    const Flood floods[] = {
        {"note-offs of every note on every channel",
         [](int k) { return juce::MidiMessage::noteOff(k % 16 + 1, k / 16 % 128); }},
        {"note-offs of the held notes over and over", [](int k) { return AudioChecks::noteOff(60 + k % 6); }},
        {"note-ons of velocity 0",
         [](int k) { return juce::MidiMessage::noteOn(1, k % 128, (juce::uint8)0); }},
        {"all notes off and all sound off",
         [](int k) {
             return k % 2 == 0 ? juce::MidiMessage::allNotesOff(k % 16 + 1)
                               : juce::MidiMessage::allSoundOff(1);
         }},
    };
    for (const auto& flood : floods)
    {
        SCOPED_TRACE(flood.what);
        VelkProcessor p;
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        AudioChecks::sinePatch(p, 5.0f);
        juce::AudioBuffer<float> audio(2, preparedBlock);
        holdNotes(p, audio, 60, 65);
        ASSERT_EQ(AudioChecks::heldVoices(p), 6);

        juce::MidiBuffer m;
        for (int i = 0; i < VelkProcessor::maxEventsPerBlock; ++i)
            m.addEvent(juce::MidiMessage::controllerEvent(1, 7, i % 128), 0);
        for (int k = 0; k < 8000; ++k)
            m.addEvent(flood.release(k), 1 + k % (preparedBlock - 1));
        long allocations = 0;
        {
            AllocationCounter::Scope scope;
            p.processBlock(audio, m);
            allocations = scope.count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(AudioChecks::heldVoices(p), 0);
    }
}

namespace
{
// The keyboard queue's clock, turned by the tests.
juce::uint32 keyboardNow = 0;
juce::uint32 keyboardClock()
{
    return keyboardNow;
}

enum class KeyStep
{
    press,   // the on-screen keyboard's key goes down
    release, // and up
    block,   // a block with the host's events
    show     // the editor's timer shows the host's keys
};

struct KeyAction
{
    KeyStep step;
    int note = 0;          // press, release
    juce::uint32 ms = 0;   // the clock before the step, from the start
    const char* host = ""; // block: "off60", "cc123", "cc120", "allOffs" or "on60"
};

void hostEventsFor(const std::string& host, juce::MidiBuffer& m)
{
    if (host == "off60")
        m.addEvent(AudioChecks::noteOff(60), 0);
    else if (host == "on60")
        m.addEvent(AudioChecks::noteOn(60), 0);
    else if (host == "cc123" || host == "cc120")
        m.addEvent(juce::MidiMessage::controllerEvent(1, host == "cc123" ? 123 : 120, 0), 0);
    else if (host == "allOffs")
        for (int note = 0; note < 128; ++note)
            m.addEvent(juce::MidiMessage::noteOff(1, note), 0);
}

// Plays the actions on a sine patch, preparing the processor first.
void playKeys(VelkProcessor& p, const std::vector<KeyAction>& actions)
{
    if (!p.prepared)
    {
        AudioChecks::prepare(p, 44100.0, preparedBlock);
        AudioChecks::sinePatch(p, 5.0f);
    }
    p.keyboardQueue.clock = keyboardClock;
    juce::AudioBuffer<float> audio(2, preparedBlock);
    for (const auto& a : actions)
    {
        keyboardNow = 100000 + a.ms;
        switch (a.step)
        {
        case KeyStep::press:
            p.keyboardState.noteOn(1, a.note, 1.0f);
            break;
        case KeyStep::release:
            p.keyboardState.noteOff(1, a.note, 0.0f);
            break;
        case KeyStep::block:
        {
            juce::MidiBuffer m;
            hostEventsFor(a.host, m);
            p.processBlock(audio, m);
            break;
        }
        case KeyStep::show:
            p.keyboardQueue.showHostKeys();
            break;
        }
    }
}

std::vector<int> heldNotes(const VelkProcessor& p)
{
    std::vector<int> notes;
    for (const auto& v : p.voices)
        if (v.active && v.held)
            notes.push_back(v.note);
    std::sort(notes.begin(), notes.end());
    return notes;
}

KeyAction press(int note, juce::uint32 ms)
{
    return {KeyStep::press, note, ms};
}
KeyAction release(int note, juce::uint32 ms)
{
    return {KeyStep::release, note, ms};
}
KeyAction hostBlock(juce::uint32 ms, const char* host = "")
{
    return {KeyStep::block, 0, ms, host};
}
KeyAction showKeys()
{
    return {KeyStep::show};
}
} // namespace

// Keyboard events that wait past half a second (a host that stops processing
// when idle) expire, but a key's events keep their order: a release that
// expired never lets go of the key pressed again after it, and still lets go
// of the one before it.
TEST(KeyboardMidi, ExpiredReleasesKeepTheirPlaceBeforeNewerPresses)
{
    const struct
    {
        const char* what;
        std::vector<KeyAction> actions;
        std::vector<int> held;
    } cases[] = {
        {"on, off, on held: the off expires before the next press of another key",
         {press(60, 0), release(60, 300), press(60, 400), press(62, 850), hostBlock(860)},
         {60, 62}},
        {"on, off, on held: the press of the key itself expires the first two",
         {press(60, 0), release(60, 10), press(60, 520), hostBlock(530)},
         {60}},
        {"a sounding key's release expires: it is still let go",
         {press(60, 0), hostBlock(5), release(60, 100), press(62, 700), hostBlock(710)},
         {62}},
        {"a sounding key pressed and let go again, all expired",
         {press(60, 0), hostBlock(5), release(60, 100), press(60, 200), release(60, 300), press(64, 900),
          hostBlock(910)},
         {64}},
        {"a sounding key's release expires, then the key is pressed again",
         {press(60, 0), hostBlock(5), release(60, 100), press(60, 650), hostBlock(660)},
         {60}},
        {"the host plays the key as the keyboard's release expires",
         {press(60, 0), hostBlock(5), release(60, 100), press(62, 700), hostBlock(710, "on60")},
         {60, 62}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelkProcessor p;
        playKeys(p, c.actions);
        EXPECT_EQ(heldNotes(p), c.held);
    }
}

// A key pressed on the on-screen keyboard just before a block whose host
// events release it (a panic at the block's start) sounds after them, and
// letting it go silences it, whatever the host did with the key.
TEST(KeyboardMidi, AKeyPressedJustBeforeAHostPanicIsReleasedWhenLetGo)
{
    const struct
    {
        const char* what;
        std::vector<KeyAction> before;
    } cases[] = {
        {"the key's note-off", {press(60, 0), hostBlock(1, "off60")}},
        {"all notes off", {press(60, 0), hostBlock(1, "cc123")}},
        {"all sound off", {press(60, 0), hostBlock(1, "cc120")}},
        {"a note-off for every note", {press(60, 0), hostBlock(1, "allOffs")}},
        {"the host held the key too",
         {hostBlock(0, "on60"), showKeys(), press(60, 1), hostBlock(2, "off60"), showKeys()}},
        {"the editor shows the panic before the key is let go",
         {press(60, 0), hostBlock(1, "cc123"), showKeys()}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VelkProcessor p;
        playKeys(p, c.before);
        EXPECT_EQ(heldNotes(p), std::vector<int>{60}) << "the press lands after the host's release";

        playKeys(p, {release(60, 10), hostBlock(11), showKeys()});
        EXPECT_TRUE(heldNotes(p).empty());
        const auto after = AudioChecks::render(p, 44100);
        EXPECT_LT(AudioChecks::peak(after.getReadPointer(0) + 22050, 22050), 1e-4f)
            << "silent after the release";
        EXPECT_FALSE(p.keyboardState.isNoteOn(1, 60));
    }
}

// The keyboard state's lock, which the message thread holds while it
// allocates and calls its listeners, never holds up a block.
TEST(KeyboardMidi, ABlockRendersWhileTheKeyboardStateIsLocked)
{
    VelkProcessor p;
    AudioChecks::prepare(p, 44100.0, preparedBlock);
    AudioChecks::sinePatch(p, 5.0f);

    // A listener of the keyboard state that keeps its lock until told.
    struct Holder : juce::MidiKeyboardState::Listener
    {
        std::promise<void> holding, letGo;
        std::atomic<bool> held{false};
        void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override
        {
            if (held.exchange(true))
                return;
            holding.set_value();
            letGo.get_future().wait();
        }
        void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}
    } holder;
    p.keyboardState.addListener(&holder);
    std::thread keyboard([&] { p.keyboardState.noteOn(1, 61, 1.0f); });
    holder.holding.get_future().wait();

    std::promise<void> rendered;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, preparedBlock);
            juce::MidiBuffer m;
            m.addEvent(AudioChecks::noteOn(64), 0);
            p.processBlock(buffer, m);
            rendered.set_value();
        });
    // Bounded only so that a failure ends.
    const bool finished =
        rendered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    holder.letGo.set_value();
    keyboard.join();
    audio.join();
    p.keyboardState.removeListener(&holder);
    EXPECT_TRUE(finished) << "the block waited for the keyboard state's lock";
    const auto held = heldNotes(p);
    EXPECT_NE(std::find(held.begin(), held.end(), 64), held.end());
}
