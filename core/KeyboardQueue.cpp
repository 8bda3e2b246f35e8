#include "core/KeyboardQueue.h"
#include "core/Releases.h"

namespace Velk
{
namespace
{
// The framework drops what waited longer than this.
constexpr juce::uint32 longestWait = 500;

// Set while a queue shows the host's keys: the keyboard state's calls back on
// that thread are the host's, not the keyboard's.
thread_local const KeyboardQueue* showingHostKeys = nullptr;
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
    if (showingHostKeys == this || (unsigned)note >= 128u || channel < 1 || channel > 16)
        return;
    pressed[note].store((juce::uint16)(pressed[note].load() | (1u << (channel - 1))));
    push(juce::MidiMessage::noteOn(channel, note, velocity));
}

void KeyboardQueue::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float)
{
    if (showingHostKeys == this || (unsigned)note >= 128u || channel < 1 || channel > 16)
        return;
    pressed[note].store((juce::uint16)(pressed[note].load() & ~(1u << (channel - 1))));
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
    const auto now = clock();
    // What waited too long goes; its releases still count, ahead of all that
    // is queued, which came later.
    while (count > 0 && now - events[first].time > longestWait)
    {
        if (releasesOneNote(events[first].bytes, 3))
            expired[events[first].bytes[1] & 0x7F] = true;
        first = (first + 1) % capacity;
        --count;
    }

    if (releasesOneNote(bytes, 3))
    {
        if (count < capacity)
            append(bytes, now);
        else
            pastRoom[note] = true;
        return;
    }
    // A release kept past the room goes ahead of a new note-on of its key,
    // which it would otherwise release.
    if (pastRoom[note])
    {
        if (count + 2 > capacity)
            return;
        const auto off = juce::MidiMessage::noteOff(1, note);
        append(off.getRawData(), now);
        pastRoom[note] = false;
    }
    if (count < capacity)
        append(bytes, now);
}

void KeyboardQueue::takeWaiting(juce::MidiBuffer& midi)
{
    bool releases[128];
    {
        // The keyboard holds the lock for a few steps; if it does now, its
        // notes wait for the next block.
        const juce::SpinLock::ScopedTryLockType hold(lock);
        if (!hold.isLocked())
            return;
        for (numTaken = 0; numTaken < count; ++numTaken)
            taken[numTaken] = events[(first + numTaken) % capacity];
        first = count = 0;
        std::copy(std::begin(expired), std::end(expired), releases);
        std::fill(std::begin(expired), std::end(expired), false);
        std::copy(std::begin(pastRoom), std::end(pastRoom), takenPastRoom);
        std::fill(std::begin(pastRoom), std::end(pastRoom), false);
    }
    tookWaiting = true;
    for (int note = 0; note < 128; ++note)
        if (releases[note])
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
}

void KeyboardQueue::addWaiting(const juce::MidiBuffer& host, juce::MidiBuffer& midi, int numSamples)
{
    bool moved = false;
    for (const auto m : host)
    {
        if (m.numBytes < 3)
            continue;
        const int released = releaseKey(m.data, (size_t)m.numBytes);
        const auto channel = (juce::uint16)(1u << (m.data[0] & 0x0F));
        if (const int key = pressKey(m.data, (size_t)m.numBytes); key >= 0)
            hostKeys[key] |= channel;
        else if (released >= releaseAllSound)
            for (auto& keys : hostKeys)
                keys &= (juce::uint16)~channel;
        else if (released >= 0)
            hostKeys[released] &= (juce::uint16)~channel;
        else
            continue;
        moved = true;
    }
    if (moved)
        for (int note = 0; note < 128; ++note)
            publishedKeys[note].store(hostKeys[note], std::memory_order_relaxed);

    if (!tookWaiting || numSamples <= 0)
        return;
    tookWaiting = false;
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
    numTaken = 0;
    for (int note = 0; note < 128; ++note)
        if (takenPastRoom[note])
            midi.addEvent(juce::MidiMessage::noteOff(1, note), numSamples - 1);
}

void KeyboardQueue::showHostKeys()
{
    const auto* const outer = showingHostKeys;
    showingHostKeys = this;
    for (int note = 0; note < 128; ++note)
    {
        const auto keys = publishedKeys[note].load(std::memory_order_relaxed);
        const auto changed = (juce::uint16)(keys ^ shownKeys[note]);
        if (changed == 0)
            continue;
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto bit = (juce::uint16)(1u << (channel - 1));
            if ((changed & bit) == 0)
                continue;
            if ((keys & bit) != 0)
                state.noteOn(channel, note, 1.0f);
            else if ((pressed[note].load() & bit) == 0)
                state.noteOff(channel, note, 0.0f);
        }
        shownKeys[note] = keys;
    }
    showingHostKeys = outer;
}
} // namespace Velk
