#include "plugin/Lv2Input.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cfloat>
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
    frame = id(LV2_TIME__frame);
    speed = id(LV2_TIME__speed);
    bar = id(LV2_TIME__bar);
    beat = id(LV2_TIME__beat);
    beatUnit = id(LV2_TIME__beatUnit);
    beatsPerBar = id(LV2_TIME__beatsPerBar);
    beatsPerMinute = id(LV2_TIME__beatsPerMinute);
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

// A time:Position as the wrapper's play head reads it: these fields, each
// converted to a type of its own.
enum class Target
{
    int32,
    int64,
    float32,
    floatThenInt, // to float, then to int
    float64
};
constexpr int numPositionFields = 7;
constexpr uint64_t mendedPositionSize = objectHeader + numPositionFields * (propertyHeader + 8);

struct Event
{
    Kind kind = Kind::drop;
    int64_t time = 0;
    uint32_t type = 0;
    uint32_t size = 0; // bytes of body to copy
    const uint8_t* body = nullptr;
    uint64_t offset = 0; // in the host's sequence body
    int release = -1;    // the key it releases, or -1
    int row = -1;        // a patch:Get's row; -1 for all
    // A mended time:Position, which body then points at.
    uint64_t mended[mendedPositionSize / 8];
};

// A property value found in an object; its body lies within the object.
struct Value
{
    bool found = false;
    LV2_Atom atom{};
    const uint8_t* body = nullptr;
};

// Walks an object's properties, recording the first of each of the `n` keys
// asked for (as lv2_atom_object_query does). False where a property's header
// or body does not lie within the object.
bool readObject(const uint8_t* body, uint64_t size, const LV2_URID* keys, Value* values, int n)
{
    for (uint64_t p = objectHeader; p < size;)
    {
        if (size - p < propertyHeader)
            return false;
        LV2_Atom_Property_Body h;
        std::memcpy(&h, body + p, propertyHeader);
        if (size - p - propertyHeader < h.value.size)
            return false;
        for (int k = 0; k < n; ++k)
            if (h.key == keys[k] && !values[k].found)
            {
                values[k] = {true, h.value, body + p + propertyHeader};
                break;
            }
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

// Whether the number of `v` converts to `target` as the wrapper converts it:
// finite, and within the target's range. (The framework's conversions of an
// absent field, and of a number outside its target, are undefined.)
bool fits(const Value& v, Target target, const Urids& u)
{
    const auto n = readNumber(v.atom.type, v.atom.size, v.body, u);
    if (!n.has_value() || !std::isfinite(*n))
        return false;
    const double x = *n;
    switch (target)
    {
    case Target::int32:
        return x > -2147483649.0 && x < 2147483648.0;
    case Target::int64:
        // A Long is one already; a double from it may round to 2^63.
        return v.atom.type == u.atomLong || (x >= -9223372036854775808.0 && x < 9223372036854775808.0);
    case Target::float32:
        return std::abs(x) <= FLT_MAX;
    case Target::floatThenInt:
        return std::abs(x) <= FLT_MAX && (float)x >= -2147483648.0f && (float)x < 2147483648.0f;
    case Target::float64:
        return true;
    }
    return false;
}

// Writes into e.mended a Position with each field the play head reads once:
// the host's number where it fits, else a null atom, which the play head
// reads as an absent field; false where the object is damaged.
bool mendPosition(Event& e, const Urids& u)
{
    const LV2_URID keys[numPositionFields] = {u.frame,    u.speed,       u.bar,           u.beat,
                                              u.beatUnit, u.beatsPerBar, u.beatsPerMinute};
    const Target targets[numPositionFields] = {Target::int64,   Target::float32, Target::int64,
                                               Target::float64, Target::int32,   Target::floatThenInt,
                                               Target::float32};
    Value values[numPositionFields];
    if (!readObject(e.body, e.size, keys, values, numPositionFields))
        return false;
    auto* out = reinterpret_cast<uint8_t*>(e.mended);
    std::memcpy(out, e.body, objectHeader); // id and otype
    uint64_t end = objectHeader;
    for (int k = 0; k < numPositionFields; ++k)
    {
        LV2_Atom_Property_Body h{};
        h.key = keys[k];
        if (fits(values[k], targets[k], u))
            h.value = values[k].atom; // 4 or 8 bytes: readNumber took no other size
        std::memcpy(out + end, &h, propertyHeader);
        end += propertyHeader;
        if (h.value.size > 0)
        {
            std::memset(out + end, 0, 8);
            std::memcpy(out + end, values[k].body, h.value.size);
            end += 8;
        }
    }
    e.body = out;
    e.size = (uint32_t)end;
    return true;
}

void classifyObject(Event& e, const Urids& u)
{
    if (e.size < objectHeader)
        return;
    LV2_Atom_Object_Body head;
    std::memcpy(&head, e.body, sizeof head);
    if (head.otype == u.position)
    {
        if (mendPosition(e, u))
            e.kind = Kind::message;
        return;
    }
    if (head.otype != u.get && head.otype != u.set)
        return;
    const LV2_URID keys[] = {u.subject, u.property, u.value};
    Value found[3];
    if (!readObject(e.body, e.size, keys, found, 3))
        return;
    const Value &subject = found[0], &property = found[1], &value = found[2];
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

void classifyMidi(Event& e)
{
    if (e.size == 0)
        return;
    const uint32_t length = std::min(e.size, midiLength(e.body[0]));
    if (length == 0)
        return;
    e.size = length;
    e.kind = Kind::midi;
    e.release = releaseKey(e.body, length);
}

// Calls f for each event of the host's sequence that the wrapper may read,
// from byte `from` of its body, until f declines one or an event's header or
// body passes the sequence's end, or the `declared` bytes of the host's
// buffer. Returns where it stopped.
template <typename F>
uint64_t forEachEvent(const LV2_Atom_Sequence* host, uint64_t declared, const Urids& u, uint64_t from, F&& f)
{
    if (host == nullptr || declared < sizeof(LV2_Atom_Sequence))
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
    const uint64_t size = std::min<uint64_t>(head.atom.size, declared - sizeof(LV2_Atom));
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
        e.offset = p;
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

void InputCopy::allocate(size_t capacity, uint32_t maxMidiMessages, uint64_t declaredSize)
{
    maxMidi = maxMidiMessages;
    declared = declaredSize;
    storage.assign(std::max<size_t>(capacity, sizeof(LV2_Atom_Sequence)) / sizeof(uint64_t), 0);
}

void InputCopy::noteWaiting(const LV2_Atom_Sequence* host, const Urids& urids)
{
    forEachEvent(host, declared, urids, 0,
                 [&](const Event& e)
                 {
                     if (e.kind != Kind::midi)
                         return true;
                     if (e.release >= releaseAllSound)
                         std::memset(waiting, 0, sizeof waiting);
                     else if (e.release >= 0)
                         waiting[e.release][0] = 0;
                     else if (const int key = e.size == 3 ? pressKey(e.body, e.size) : -1; key >= 0)
                     {
                         waiting[key][0] = e.body[0];
                         waiting[key][1] = e.body[2];
                     }
                     return true;
                 });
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
    if (dropRequested.exchange(false, std::memory_order_acquire))
        std::memset(waiting, 0, sizeof waiting);
    if (frames == 0)
        noteWaiting(host, urids);

    // Events after the cycle belong to its last frame; an event earlier than
    // the piece (out of order, or before the cycle) to the piece's first.
    const int64_t last = frames > 0 ? int64_t{frames} - 1 : 0;
    const auto timeOf = [&](const Event& e) { return std::clamp<int64_t>(e.time, 0, last); };
    const auto belongs = [&](const Event& e) { return length == 0 || timeOf(e) < int64_t{start} + length; };
    Room total{capacity() - sizeof(LV2_Atom_Sequence), maxMidi};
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

    // The note-ons that waited begin the cycle, before its own events.
    if (frames > 0 && start == 0)
        for (uint8_t note = 0; note < 128; ++note)
            if (waiting[note][0] != 0)
            {
                const uint8_t m[3] = {waiting[note][0], note, waiting[note][1]};
                Event e;
                e.kind = Kind::midi;
                e.type = urids.midiEvent;
                e.size = 3;
                e.body = m;
                const Room r = roomFor(e);
                if (r.sequence <= total.sequence && r.midi <= total.midi)
                {
                    write(e, r.sequence);
                    total.sequence -= r.sequence;
                    total.midi -= r.midi;
                }
                waiting[note][0] = 0;
            }
    const uint64_t first = end;

    // Most pieces fit: one pass copies them, and gathers the patch:Get rows.
    Room used;
    bool full = false;
    const uint64_t next = forEachEvent(host, declared, urids, from,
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

    // Past the room: the last release of each key (a note-on kept before it
    // is then released), then the others in order in what the releases
    // leave. There are few enough keys that their releases always fit.
    LastReleases lastOfKey;
    Room releases;
    forEachEvent(host, declared, urids, from,
                 [&](const Event& e)
                 {
                     if (!belongs(e))
                         return false;
                     if (e.release >= 0)
                     {
                         if (lastOfKey.note(e.release, e.offset))
                         {
                             const Room r = roomFor(e);
                             releases.sequence += r.sequence;
                             releases.midi += r.midi;
                         }
                     }
                     return true;
                 });
    const Room others{total.sequence - std::min(releases.sequence, total.sequence),
                      total.midi - std::min(releases.midi, total.midi)};
    Room usedReleases, usedOthers;
    end = first;
    forEachEvent(host, declared, urids, from,
                 [&](const Event& e)
                 {
                     if (!belongs(e))
                         return false;
                     if (e.kind == Kind::get)
                         return true;
                     const Room r = roomFor(e);
                     if (e.release >= 0)
                     {
                         if (lastOfKey.isLast(e.release, e.offset) &&
                             usedReleases.sequence + r.sequence <= total.sequence &&
                             usedReleases.midi + r.midi <= total.midi)
                         {
                             usedReleases.sequence += r.sequence;
                             usedReleases.midi += r.midi;
                             write(e, r.sequence);
                         }
                     }
                     else if (usedOthers.sequence + r.sequence <= others.sequence &&
                              usedOthers.midi + r.midi <= others.midi)
                     {
                         usedOthers.sequence += r.sequence;
                         usedOthers.midi += r.midi;
                         write(e, r.sequence);
                     }
                     return true;
                 });
    out->atom.size = (uint32_t)end;
    return next;
}
} // namespace Velk::Lv2
