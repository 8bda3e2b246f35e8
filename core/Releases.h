// Which MIDI messages let sounding notes go, as the voices read them. The
// processor's cap and the LV2 input's copy must never drop these, and both
// keep one a key, so the rule lives here once, on raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Velk
{
// A release's key: its note (0 to 127), or all sound off, or all notes off.
constexpr int releaseAllSound = 128, releaseAllNotes = 129, numReleaseKeys = 130;

// The key a message of `length` bytes releases, on any channel (the voices
// ignore channels): a note-off or a note-on of velocity 0 releases its note,
// controller 120 all sound and 123 all notes; -1 for anything else.
inline int releaseKey(const uint8_t* m, size_t length)
{
    if (length < 3)
        return -1;
    const int kind = m[0] & 0xF0, d1 = m[1] & 0x7F, d2 = m[2] & 0x7F;
    if (kind == 0x80 || (kind == 0x90 && d2 == 0))
        return d1;
    if (kind == 0xB0 && d1 == 120)
        return releaseAllSound;
    if (kind == 0xB0 && d1 == 123)
        return releaseAllNotes;
    return -1;
}

// The note a message of `length` bytes starts: a note-on of a velocity above
// 0, on any channel; -1 for anything else.
inline int pressKey(const uint8_t* m, size_t length)
{
    return length >= 3 && (m[0] & 0xF0) == 0x90 && (m[2] & 0x7F) != 0 ? m[1] & 0x7F : -1;
}

// The last release of each key in a run of events, by their positions in
// it. Past a cap these go first (a note struck again after an earlier
// release must still end), then the other events in order in the room left.
class LastReleases
{
public:
    // A release of `key` (0 to numReleaseKeys - 1) at `position`; true when
    // it is the key's first.
    bool note(int key, uint64_t position)
    {
        const bool first = !seen[key];
        numKeys += first ? 1 : 0;
        seen[key] = true;
        last[key] = position;
        return first;
    }
    bool isLast(int key, uint64_t position) const { return seen[key] && last[key] == position; }
    // How many keys have a release: the room the last releases take.
    int count() const { return numKeys; }

private:
    uint64_t last[numReleaseKeys] = {};
    bool seen[numReleaseKeys] = {};
    int numKeys = 0;
};

// True for a note-off or a note-on of velocity 0.
inline bool releasesOneNote(const uint8_t* m, size_t length)
{
    const int key = releaseKey(m, length);
    return key >= 0 && key < releaseAllSound;
}
} // namespace Velk
