#include "plugin/Lv2Input.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velk::Lv2
{
void Urids::map(const LV2_URID_Map& m, const char* pluginUri)
{
    const auto id = [&m](const char* uri) { return m.map(m.handle, uri); };
    sequence = id(LV2_ATOM__Sequence);
    frameTime = id(LV2_ATOM__frameTime);
    object = id(LV2_ATOM__Object);
    blank = id(LV2_ATOM__Blank);
    urid = id(LV2_ATOM__URID);
    midiEvent = id(LV2_MIDI__MidiEvent);
    mapNumbers(m);
    get = id(LV2_PATCH__Get);
    set = id(LV2_PATCH__Set);
    subject = id(LV2_PATCH__subject);
    property = id(LV2_PATCH__property);
    value = id(LV2_PATCH__value);
    position = id(LV2_TIME__Position);
    plugin = id(pluginUri);
}

namespace
{
constexpr uint64_t eventHeader = sizeof(LV2_Atom_Event);            // time and atom header
constexpr uint64_t propertyHeader = sizeof(LV2_Atom_Property_Body); // key, context, atom header
constexpr uint64_t objectHeader = sizeof(LV2_Atom_Object_Body);     // id, otype
constexpr uint64_t sequenceHeader = sizeof(LV2_Atom_Sequence_Body); // unit, pad

uint64_t padded(uint64_t size)
{
    return (size + 7) & ~uint64_t{7};
}

// What the framework's wrapper reads of an event, once checked.
enum class Kind
{
    drop,
    midi,
    message, // patch:Set or time:Position
    get
};

struct Event
{
    Kind kind = Kind::drop;
    int64_t time = 0;
    uint32_t type = 0;
    uint32_t size = 0; // bytes of body to copy
    const uint8_t* body = nullptr;
    bool keep = false; // goes first when room runs out
    int row = -1;      // a patch:Get's row; -1 for all
};

// A property value found in an object; its body lies within the object.
struct Value
{
    bool found = false;
    LV2_Atom atom{};
    const uint8_t* body = nullptr;
};

// Walks an object's properties, recording the first of each key asked for
// (as lv2_atom_object_query does). False where a property's header or body
// does not lie within the object.
bool readObject(const uint8_t* body, uint64_t size, const Urids& u, Value& subject, Value& property,
                Value& value)
{
    for (uint64_t p = objectHeader; p < size;)
    {
        if (size - p < propertyHeader)
            return false;
        LV2_Atom_Property_Body h;
        std::memcpy(&h, body + p, propertyHeader);
        if (size - p - propertyHeader < h.value.size)
            return false;
        Value* slot = h.key == u.subject    ? &subject
                      : h.key == u.property ? &property
                      : h.key == u.value    ? &value
                                            : nullptr;
        if (slot != nullptr && !slot->found)
            *slot = {true, h.value, body + p + propertyHeader};
        p += propertyHeader + padded(h.value.size);
    }
    return true;
}

bool uridOf(const Value& v, const Urids& u, LV2_URID& out)
{
    if (!v.found || v.atom.type != u.urid || v.atom.size < sizeof(LV2_URID))
        return false;
    std::memcpy(&out, v.body, sizeof(LV2_URID));
    return true;
}

int rowOf(LV2_URID id, const Urids& u)
{
    for (int row = 0; row < u.numRows; ++row)
        if (u.rows[row] == id)
            return row;
    return -1;
}

// A number the framework reads as a parameter value: its types at their
// exact sizes, and finite.
bool isUsableNumber(const Value& v, const Urids& u)
{
    if (!v.found)
        return false;
    const auto n = readNumber(v.atom.type, v.atom.size, v.body, u);
    return n.has_value() && std::isfinite(*n);
}

// The subject, where given, must be this plug-in.
bool isForPlugin(const Value& subject, const Urids& u)
{
    LV2_URID id = 0;
    return !subject.found || (uridOf(subject, u, id) && id == u.plugin);
}

void classifyObject(Event& e, const Urids& u)
{
    if (e.size < objectHeader)
        return;
    LV2_Atom_Object_Body head;
    std::memcpy(&head, e.body, sizeof head);
    if (head.otype != u.get && head.otype != u.set && head.otype != u.position)
        return;
    Value subject, property, value;
    if (!readObject(e.body, e.size, u, subject, property, value))
        return;
    if (head.otype == u.position)
    {
        e.kind = Kind::message;
        return;
    }
    if (!isForPlugin(subject, u))
        return;
    LV2_URID id = 0;
    if (head.otype == u.get)
    {
        if (!property.found)
            e.kind = Kind::get;
        else if (uridOf(property, u, id) && (e.row = rowOf(id, u)) >= 0)
            e.kind = Kind::get;
        return;
    }
    // The wrapper applies patch:Set only from Object atoms.
    if (e.type == u.object && uridOf(property, u, id) && rowOf(id, u) >= 0 && isUsableNumber(value, u))
        e.kind = Kind::message;
}

// The length the framework's MIDI buffer gives a message from its status
// byte; system exclusive and meta events, which nothing here reads, are 0.
uint32_t midiLength(uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7 || status == 0xFF)
        return 0;
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2)
        return 3;
    if (status < 0xE0 || status == 0xF1 || status == 0xF3)
        return 2;
    return 1;
}

// Releases of every kind: never the ones dropped.
bool isRelease(const uint8_t* m, uint32_t length)
{
    if (length < 3)
        return false;
    const int kind = m[0] & 0xF0, d1 = m[1] & 0x7F, d2 = m[2] & 0x7F;
    if (kind == 0x80 || (kind == 0x90 && d2 == 0))
        return true;
    return kind == 0xB0 && ((d1 == 64 && d2 < 64) || d1 == 120 || d1 == 123);
}

void classifyMidi(Event& e)
{
    if (e.size == 0)
        return;
    const uint32_t length = std::min(e.size, midiLength(e.body[0]));
    if (length == 0)
        return;
    e.size = length;
    e.kind = Kind::midi;
    e.keep = isRelease(e.body, length);
}

// Calls f for each event of the host's sequence that the wrapper may read,
// from byte `from` of its body, until f declines one or an event's header or
// body passes the sequence's end. Returns where it stopped.
template <typename F>
uint64_t forEachEvent(const LV2_Atom_Sequence* host, const Urids& u, uint64_t from, F&& f)
{
    if (host == nullptr)
        return 0;
    // The sequence's own header only once its size says it is there.
    LV2_Atom_Sequence head;
    std::memcpy(&head.atom, &host->atom, sizeof head.atom);
    if (head.atom.type != u.sequence || head.atom.size < sequenceHeader)
        return 0;
    std::memcpy(&head.body, &host->body, sizeof head.body);
    // Times in any other unit than frames mean nothing here: the cycle's start.
    const bool inFrames = head.body.unit == 0 || head.body.unit == u.frameTime;
    const auto* body = reinterpret_cast<const uint8_t*>(&host->body);
    const uint64_t size = head.atom.size;
    uint64_t p = std::max(from, sequenceHeader);
    while (p < size)
    {
        if (size - p < eventHeader)
            return size;
        LV2_Atom_Event h;
        std::memcpy(&h, body + p, eventHeader);
        if (size - p - eventHeader < h.body.size)
            return size;
        Event e;
        e.time = inFrames ? h.time.frames : 0;
        e.type = h.body.type;
        e.size = h.body.size;
        e.body = body + p + eventHeader;
        if (e.type == u.midiEvent)
            classifyMidi(e);
        else if (e.type == u.object || e.type == u.blank)
            classifyObject(e, u);
        if (e.kind != Kind::drop && !f(e))
            return p;
        p += eventHeader + padded(h.body.size);
    }
    return p;
}

// Bytes of the copy, and MIDI messages.
struct Room
{
    uint64_t sequence = 0, midi = 0;
};

Room roomFor(const Event& e)
{
    return {eventHeader + padded(e.size), e.kind == Kind::midi ? 1u : 0u};
}
} // namespace

void InputCopy::allocate(size_t capacity, uint32_t maxMidiMessages)
{
    maxMidi = maxMidiMessages;
    storage.assign(std::max<size_t>(capacity, sizeof(LV2_Atom_Sequence)) / sizeof(uint64_t), 0);
}

uint64_t InputCopy::fill(const LV2_Atom_Sequence* host, uint32_t frames, uint32_t start, uint32_t length,
                         const Urids& urids, Requests* requests, uint64_t from)
{
    auto* out = sequence();
    out->atom.type = urids.sequence;
    out->atom.size = sequenceHeader;
    out->body.unit = urids.frameTime;
    out->body.pad = 0;
    if (storage.empty())
        return from;

    // Events after the cycle belong to its last frame; an event earlier than
    // the piece (out of order, or before the cycle) to the piece's first.
    const int64_t last = frames > 0 ? int64_t{frames} - 1 : 0;
    const auto timeOf = [&](const Event& e) { return std::clamp<int64_t>(e.time, 0, last); };
    const auto belongs = [&](const Event& e) { return length == 0 || timeOf(e) < int64_t{start} + length; };
    const Room total{capacity() - sizeof(LV2_Atom_Sequence), maxMidi};
    // Offsets from the body, as the atom's size counts them.
    auto* bytes = reinterpret_cast<uint8_t*>(storage.data()) + sizeof(LV2_Atom);
    uint64_t end = sequenceHeader;
    const auto write = [&](const Event& e, uint64_t room)
    {
        LV2_Atom_Event h{};
        h.time.frames = std::max<int64_t>(timeOf(e) - start, 0);
        h.body.type = e.type;
        h.body.size = e.size;
        std::memcpy(bytes + end, &h, eventHeader);
        std::memcpy(bytes + end + eventHeader, e.body, e.size);
        end += room;
    };

    // Most pieces fit: one pass copies them, and gathers the patch:Get rows.
    Room used;
    bool full = false;
    const uint64_t next = forEachEvent(host, urids, from,
                                       [&](const Event& e)
                                       {
                                           if (!belongs(e))
                                               return false;
                                           if (e.kind == Kind::get)
                                           {
                                               if (requests != nullptr && e.row < 0)
                                                   requests->set();
                                               else if (requests != nullptr)
                                                   requests->set((size_t)e.row);
                                               return true;
                                           }
                                           const Room r = roomFor(e);
                                           full = full || used.sequence + r.sequence > total.sequence ||
                                                  used.midi + r.midi > total.midi;
                                           if (!full)
                                           {
                                               write(e, r.sequence);
                                               used.sequence += r.sequence;
                                               used.midi += r.midi;
                                           }
                                           return true;
                                       });
    if (!full)
    {
        out->atom.size = (uint32_t)end;
        return next;
    }

    // Past the room: the releases first, then the others in order in what
    // the releases leave.
    Room releases;
    forEachEvent(host, urids, from,
                 [&](const Event& e)
                 {
                     if (!belongs(e))
                         return false;
                     if (e.keep)
                     {
                         const Room r = roomFor(e);
                         releases.sequence += r.sequence;
                         releases.midi += r.midi;
                     }
                     return true;
                 });
    const Room others{total.sequence - std::min(releases.sequence, total.sequence),
                      total.midi - std::min(releases.midi, total.midi)};
    Room usedReleases, usedOthers;
    end = sequenceHeader;
    forEachEvent(host, urids, from,
                 [&](const Event& e)
                 {
                     if (!belongs(e))
                         return false;
                     if (e.kind == Kind::get)
                         return true;
                     const Room r = roomFor(e);
                     auto& counted = e.keep ? usedReleases : usedOthers;
                     const Room& limit = e.keep ? total : others;
                     if (counted.sequence + r.sequence <= limit.sequence &&
                         counted.midi + r.midi <= limit.midi)
                     {
                         counted.sequence += r.sequence;
                         counted.midi += r.midi;
                         write(e, r.sequence);
                     }
                     return true;
                 });
    out->atom.size = (uint32_t)end;
    return next;
}
} // namespace Velk::Lv2
