// The LV2 input sequence as the host hands it over, checked and copied into a
// buffer of the instance's own before the framework's wrapper reads it. Every
// size is checked against what holds it, in 64-bit arithmetic, and the walk
// ends where the host's declared sequence size ends too; what fails is
// dropped, and only what the wrapper acts on is copied: MIDI it can read,
// patch:Set messages it can apply, time positions mended so that its play
// head reads them safely. patch:Get messages are gathered instead of copied.
// Nothing here allocates after allocate().
#pragma once

#include "core/Releases.h"
#include "plugin/Lv2Number.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velk::Lv2
{
constexpr int maxRows = 128;

struct Urids : NumberTypes
{
    LV2_URID sequence = 0, frameTime = 0, object = 0, blank = 0, urid = 0, midiEvent = 0;
    LV2_URID get = 0, set = 0, subject = 0, property = 0, value = 0, position = 0, plugin = 0;
    // The time:Position fields the wrapper's play head reads.
    LV2_URID frame = 0, speed = 0, bar = 0, beat = 0, beatUnit = 0, beatsPerBar = 0, beatsPerMinute = 0;
    // The parameters' URIDs, by row.
    const LV2_URID* rows = nullptr;
    int numRows = 0;

    void map(const LV2_URID_Map& map, const char* pluginUri);
};

// The rows whose values a cycle's patch:Get messages ask for.
using Requests = std::bitset<maxRows>;

// What a piece keeps however full: one release of each key, and the note-ons
// that waited through cycles of no length (one a note). Each takes an event
// of 3 bytes, 24 in the copy.
constexpr uint32_t mostAlwaysKept = numReleaseKeys + 128;
constexpr uint64_t alwaysKeptBytes = uint64_t{mostAlwaysKept} * 24;

class InputCopy
{
public:
    // Room for a sequence of `capacity` bytes (at least the header's), of
    // which at most `maxMidi` MIDI messages a piece; the host's sequences
    // are read no further than `declared` bytes (the atom's header included).
    void allocate(size_t capacity, uint32_t maxMidi, uint64_t declared);

    // What the framework's MIDI buffer needs for a piece: no message copied
    // is longer than 3 bytes, and it keeps 6 more for each.
    size_t midiBytes() const { return size_t{maxMidi} * (6 + 3); }

    // Copies the events of `host` (a cycle of `frames` frames) that fall in
    // the `length` frames from `start`, re-timed from `start`, reading from
    // byte `from` of the sequence's body; returns where the next piece's
    // events begin. Events before the cycle belong to its first frame, after
    // it to its last, and one out of order to the piece where it is met.
    // When `requests` is given, the piece's patch:Get rows are added to it.
    // Where the copy would be full, or hold more MIDI messages than allowed
    // (the processor takes no more in a block), the last release of each key
    // (core/Releases.h) goes first, the rest in order while room remains.
    // A cycle of no length starts no note: its note-ons that no later
    // release of the same cycle cancels wait, and begin the next cycle
    // unless dropWaiting() comes first.
    uint64_t fill(const LV2_Atom_Sequence* host, uint32_t frames, uint32_t start, uint32_t length,
                  const Urids& urids, Requests* requests, uint64_t from = 0);

    // Forgets the note-ons waiting for the next cycle, at the start of the
    // next fill: after a pause or a new sound they would start late, or in a
    // sound that never had them. Safe from any thread.
    void dropWaiting() { dropRequested.store(true, std::memory_order_release); }

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
    size_t capacity() const { return storage.size() * sizeof(uint64_t); }

private:
    void noteWaiting(const LV2_Atom_Sequence* host, const Urids& urids);

    std::vector<uint64_t> storage; // 64-bit words: events stay 8-byte aligned
    uint32_t maxMidi = 0;
    uint64_t declared = 0;
    // The note-ons waiting for the next cycle, by note: status, or 0, and velocity.
    uint8_t waiting[128][2] = {};
    std::atomic<bool> dropRequested{false};
};
} // namespace Velk::Lv2
