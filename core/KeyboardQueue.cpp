#include "core/KeyboardQueue.h"
#include "core/Releases.h"

namespace Velk
{
namespace
{
// The framework drops what waited longer than this.
constexpr juce::uint32 longestWait = 500;

// Set while a queue's merge records the host's notes: the keyboard state's calls
// back on that thread are the host's, not the keyboard's.
thread_local const KeyboardQueue* merging = nullptr;
} // namespace

KeyboardQueue::KeyboardQueue(juce::MidiKeyboardState& s) : state(s)
{
    state.addListener(this);
}

KeyboardQueue::~KeyboardQueue()
{
    state.removeListener(this);
}

void KeyboardQueue::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (merging != this)
        push(juce::MidiMessage::noteOn(channel, note, velocity));
}

void KeyboardQueue::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float)
{
    if (merging != this)
        push(juce::MidiMessage::noteOff(channel, note));
}

void KeyboardQueue::append(const juce::uint8* bytes, juce::uint32 time)
{
    auto& e = events[(first + count) % capacity];
    std::copy(bytes, bytes + 3, e.bytes);
    e.time = time;
    ++count;
}

void KeyboardQueue::push(const juce::MidiMessage& message)
{
    if (message.getRawDataSize() != 3)
        return;
    const auto* bytes = message.getRawData();
    const int note = bytes[1] & 0x7F;

    const juce::SpinLock::ScopedLockType hold(lock);
    const auto now = juce::Time::getMillisecondCounter();
    while (count > 0 && now - events[first].time > longestWait)
    {
        if (releasesOneNote(events[first].bytes, 3))
            aside[events[first].bytes[1] & 0x7F] = true;
        first = (first + 1) % capacity;
        --count;
    }

    if (releasesOneNote(bytes, 3))
    {
        if (count < capacity)
            append(bytes, now);
        else
            aside[note] = true;
        return;
    }
    // A note-off kept aside goes ahead of a new note-on of its key, which
    // would otherwise be released by it.
    if (aside[note])
    {
        if (count + 2 > capacity)
            return;
        const auto off = juce::MidiMessage::noteOff(1, note);
        append(off.getRawData(), now);
        aside[note] = false;
    }
    if (count < capacity)
        append(bytes, now);
}

void KeyboardQueue::merge(juce::MidiBuffer& midi, int numSamples)
{
    merging = this;
    state.processNextMidiBuffer(midi, 0, numSamples, false);
    merging = nullptr;

    int numTaken = 0;
    bool releases[128];
    {
        // The keyboard holds the lock for a few steps; if it does now, its
        // notes wait for the next block.
        const juce::SpinLock::ScopedTryLockType hold(lock);
        if (!hold.isLocked())
            return;
        for (; numTaken < count; ++numTaken)
            taken[numTaken] = events[(first + numTaken) % capacity];
        first = count = 0;
        std::copy(std::begin(aside), std::end(aside), releases);
        std::fill(std::begin(aside), std::end(aside), false);
    }

    // Spread as the framework spreads its queue: the first at the block's
    // start, the others as far on as they came later.
    if (numTaken > 0)
    {
        const juce::uint32 start = taken[0].time;
        const double span = (double)(taken[numTaken - 1].time - start) + 1.0;
        const double scale = numSamples / span;
        for (int i = 0; i < numTaken; ++i)
        {
            const int position =
                juce::jlimit(0, numSamples - 1, juce::roundToInt((double)(taken[i].time - start) * scale));
            midi.addEvent(taken[i].bytes, 3, position);
        }
    }
    for (int note = 0; note < 128; ++note)
        if (releases[note])
            midi.addEvent(juce::MidiMessage::noteOff(1, note), numSamples - 1);
}
} // namespace Velk
