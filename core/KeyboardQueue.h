#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Velk
{
// The on-screen keyboard's notes between two blocks, in storage of a fixed
// size: the framework's own queue is copied whole into the block's MIDI, which
// then grows on the audio thread. The notes played on the keyboard state (from
// any thread but the merging one) wait here, as long as the framework keeps
// them (half a second); past `capacity` a note-on is dropped and a note-off is
// kept aside for the end of the next block, so that no key hangs.
class KeyboardQueue : private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int capacity = 1024;
    // Most events one merge adds: the queue and a note-off for every note.
    static constexpr int mostMerged = capacity + 128;

    explicit KeyboardQueue(juce::MidiKeyboardState& state);
    ~KeyboardQueue() override;

    // On the audio thread: records the events of `midi` in the keyboard state,
    // so that the keyboard shows the host's notes, then adds the waiting notes,
    // spread over the block's numSamples as the framework spreads them, and the
    // note-offs kept aside at its last sample. Allocates nothing while `midi`
    // has room for mostMerged more events.
    void merge(juce::MidiBuffer& midi, int numSamples);

private:
    struct Event
    {
        juce::uint8 bytes[3];
        juce::uint32 time; // milliseconds
    };

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void push(const juce::MidiMessage& message);
    void append(const juce::uint8* bytes, juce::uint32 time);

    juce::MidiKeyboardState& state;
    juce::SpinLock lock; // guards the queue and the notes aside
    Event events[capacity];
    int first = 0, count = 0;
    bool aside[128] = {};
    Event taken[capacity]; // the audio thread's copy, taken under the lock
};
} // namespace Velk
