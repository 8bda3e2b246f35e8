#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace Velk
{
// The on-screen keyboard's notes between two blocks, in storage of a fixed
// size, and the host's keys for the keyboard to show. The audio thread never
// calls the framework's keyboard state, whose lock the message thread holds
// while it allocates and calls its listeners: it takes the notes played on the
// state (from any thread but its own) with a try-lock, and leaves the host's
// keys for the message thread to show (showHostKeys).
//
// A key's events keep their order: the notes wait as long as the framework
// keeps them (half a second); a release that waited longer goes at the start
// of the next block, ahead of everything newer; past `capacity` a note-on is
// dropped and a release is kept for the end of the next block, so that no key
// hangs. A key the on-screen keyboard holds stays down on it whatever the host
// releases, so that letting it go always sends its release.
class KeyboardQueue : private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int capacity = 1024;
    // Most events one block's merge adds: the queue and two releases of every note.
    static constexpr int mostMerged = capacity + 2 * 128;

    explicit KeyboardQueue(juce::MidiKeyboardState& state);
    ~KeyboardQueue() override;

    // Audio thread, before the block's host events go into `midi`: takes the
    // waiting notes (while the keyboard holds the lock, they wait for the next
    // block) and adds the releases that expired before them at the start.
    void takeWaiting(juce::MidiBuffer& midi);
    // Audio thread, after the host's events: notes the host's keys for the
    // keyboard, then adds the notes taken, spread over numSamples as the
    // framework spreads them, and the releases kept past the room at its last
    // sample. Neither allocates while `midi` has room for mostMerged more events.
    void addWaiting(const juce::MidiBuffer& host, juce::MidiBuffer& midi, int numSamples);

    // Message thread: shows on the keyboard state the keys the host pressed
    // and released since, keeping down those the on-screen keyboard holds.
    void showHostKeys();

    // Where the queue's times come from, in milliseconds; tests turn their own.
    juce::uint32 (*clock)() = juce::Time::getMillisecondCounter;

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
    juce::SpinLock lock; // guards the queue and the releases kept
    Event events[capacity];
    int first = 0, count = 0;
    bool expired[128] = {};  // releases older than all the queue holds
    bool pastRoom[128] = {}; // releases newer than all the queue holds

    // Channels (a bit each) per key that the on-screen keyboard holds.
    std::atomic<juce::uint16> pressed[128] = {};

    // The audio thread's: what it took for the block.
    Event taken[capacity];
    int numTaken = 0;
    bool takenPastRoom[128] = {};
    bool tookWaiting = false;

    // The host's keys: the audio thread's own, what it published, and what the
    // message thread last showed.
    juce::uint16 hostKeys[128] = {};
    std::atomic<juce::uint16> publishedKeys[128] = {};
    juce::uint16 shownKeys[128] = {};
};
} // namespace Velk
