// A hostile LV2 host: loads the bundle's library, calls its descriptor with a
// URID map of its own and atom sequences filled by hand in heap buffers of
// exactly the size they claim, so that a sanitizer sees any read past them.
// Malformed input must be dropped without changing anything, absurd host
// numbers must instantiate or be refused, and a note must still sound.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Port layout as the tests drive it: ports 0 and 1 take the audio buffers, 2 the event input, 3
// the atom output, and the loop in the constructor connects ports 4 to 6 to the controls array.
constexpr uint32_t numAudio = 2, inputPort = 2, outputPort = 3, numPorts = 7;
// The number of values one patch:Get for all must bring back; tests compare both answer counts and
// value maps against it.
constexpr size_t numParams = 82;
// The atom output buffer holds 65536 bytes and is allocated as uint64_t words, so it is 8-byte
// aligned as atoms need.
constexpr uint32_t outputSize = 1 << 16;

// ---------------------------------------------------------------------------
// URIDs, shared by every instance and thread

class Urids
{
public:
    // The feature's handle is this object's address, so a Urids must stay where it was built;
    // urids() keeps the only one as a function-local static.
    Urids()
    {
        feature.handle = this;
        // A lambda with no captures converts to the plain C function pointer the map feature
        // needs, and forwards to id() through the handle.
        feature.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*>(h)->id(uri); };
    }

    // Hands out URIDs in first-seen order starting at 1, so 0 is never issued; a URI seen before
    // gets its old number back. For example, A maps to 1, B to 2, and A again to 1.
    LV2_URID id(const char* uri)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The argument ids.size() + 1 is computed before emplace inserts, so a new URI gets one
        // more than the count before it; on a duplicate the computed value is thrown away.
        auto [it, added] = ids.emplace(uri, (LV2_URID)(ids.size() + 1));
        if (added)
            uris.push_back(uri);
        return it->second;
    }

    // The reverse lookup; 0 or any number not yet handed out gives an empty string rather than
    // failing.
    std::string uri(LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // URID n sits at index n - 1 because numbering starts at 1.
        return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string();
    }

    LV2_URID_Map feature{};

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// Built once, on first use, with thread-safe static initialisation, so every instance and every
// test thread shares one numbering.
Urids& urids()
{
    static Urids u;
    return u;
}

LV2_URID id(const char* uri)
{
    return urids().id(uri);
}

// Loads the plug-in library on the first call and keeps the first descriptor for every later call;
// the library is never closed.
const LV2_Descriptor& descriptor()
{
    static const LV2_Descriptor* d = []
    {
        // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here rather than
        // partway through a test.
        void* library = dlopen(VELK_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return (const LV2_Descriptor*)nullptr;
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        // Index 0 asks the library for its first plug-in; a library without the entry point yields
        // null.
        return entry != nullptr ? entry(0) : nullptr;
    }();
    // Every test needs the descriptor, so a missing one ends the run instead of failing each test
    // on its own.
    if (d == nullptr)
        std::abort();
    return *d;
}

// ---------------------------------------------------------------------------
// Atoms by hand

void put(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    // Appends raw bytes in host byte order, which is the order the plug-in reads atoms in.
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

template <typename T> void put(std::vector<uint8_t>& bytes, T value)
{
    // Copies the value's object representation, so T must be trivially copyable and its size fixes
    // how many bytes are written.
    put(bytes, &value, sizeof value);
}

void pad(std::vector<uint8_t>& bytes)
{
    // Atoms are 64-bit aligned, so a size of 20 grows to 24, while a size of 24 stays as it is.
    while (bytes.size() % 8 != 0)
        bytes.push_back(0);
}

// An object's body: id, type, then properties.
struct Object
{
    explicit Object(const char* type)
    {
        // The body of an LV2_Atom_Object starts with an id (0 here) and then the object's type
        // URID; properties follow.
        put<uint32_t>(body, 0);
        put<uint32_t>(body, id(type));
    }

    // A property whose value claims `size` bytes, of which `data` holds
    // what is really there.
    Object& property(LV2_URID key, LV2_URID type, std::vector<uint8_t> data,
                     std::optional<uint32_t> size = {})
    {
        // Writes the 16-byte property header as LV2_Atom_Property_Body lays it out: key, context
        // (0), value size, value type.
        put<uint32_t>(body, key);
        put<uint32_t>(body, 0);
        // The claimed size may differ from the bytes that really follow, which is how the
        // malformed cases lie about a property's length.
        put<uint32_t>(body, size.value_or((uint32_t)data.size()));
        put<uint32_t>(body, type);
        put(body, data.data(), data.size());
        // Padding after each value makes the next property's header start on an 8-byte boundary; a
        // 4-byte URID takes 8 bytes in all.
        pad(body);
        return *this;
    }

    Object& urid(const char* key, LV2_URID value)
    {
        std::vector<uint8_t> v;
        put(v, value);
        return property(id(key), id(LV2_ATOM__URID), v);
    }

    Object& number(const char* key, float value)
    {
        std::vector<uint8_t> v;
        put(v, value);
        return property(id(key), id(LV2_ATOM__Float), v);
    }

    std::vector<uint8_t> body;
};

// A sequence image: the atom's header, the sequence's, then events. The
// buffer handed to the plug-in ends where the atom's size says it ends.
struct Sequence
{
    explicit Sequence(const char* type = LV2_ATOM__Sequence)
    {
        // The atom size is a placeholder that buffer() replaces; the next three words are the
        // type, then the sequence body's unit and pad, both 0.
        put<uint32_t>(bytes, 0);
        put<uint32_t>(bytes, id(type));
        put<uint32_t>(bytes, 0);
        put<uint32_t>(bytes, 0);
    }

    // An event whose body claims `size` bytes, of which `data` holds what is
    // really there.
    Sequence& event(int64_t time, LV2_URID type, const std::vector<uint8_t>& data,
                    std::optional<uint32_t> size = {})
    {
        // Each event header is 16 bytes: an int64 frame time, then the body's size and type.
        put(bytes, time);
        put<uint32_t>(bytes, size.value_or((uint32_t)data.size()));
        put<uint32_t>(bytes, type);
        put(bytes, data.data(), data.size());
        // Remembers how much padding follows the last event so that buffer() can end at the event
        // itself. For a 3-byte MIDI event after the 16-byte header, the event ends at 35, is
        // padded to 40, and padding is 5.
        const size_t unpadded = bytes.size();
        pad(bytes);
        padding = bytes.size() - unpadded;
        return *this;
    }

    Sequence& object(int64_t time, const Object& o, std::optional<uint32_t> size = {})
    {
        return event(time, id(LV2_ATOM__Object), o.body, size);
    }

    Sequence& midi(int64_t time, std::vector<uint8_t> data, std::optional<uint32_t> size = {})
    {
        return event(time, id(LV2_MIDI__MidiEvent), data, size);
    }

    // Bytes that belong to no whole event.
    Sequence& raw(const std::vector<uint8_t>& data)
    {
        put(bytes, data.data(), data.size());
        // Raw bytes are not padded, so the image ends exactly where they end.
        padding = 0;
        return *this;
    }

    // The buffer, ending where the last event ends (without its padding, as
    // a sequence may), or `cut` bytes short of that.
    std::unique_ptr<uint8_t[]> buffer(size_t cut = 0) const
    {
        // For one 3-byte MIDI event, 40 bytes less 5 of padding give a 35-byte buffer whose atom
        // claims 27. For an empty sequence with cut 4, 16 bytes give 12, which claim 4: less than
        // the 8-byte sequence body.
        const size_t size = bytes.size() - padding - cut;
        // A heap buffer of exactly that size, so any read past its end lands outside the
        // allocation.
        auto b = std::make_unique<uint8_t[]>(size);
        std::memcpy(b.get(), bytes.data(), size);
        // The atom's size excludes its own 8-byte header.
        const auto claimed = (uint32_t)(size - sizeof(LV2_Atom));
        std::memcpy(b.get(), &claimed, sizeof claimed);
        return b;
    }

    std::vector<uint8_t> bytes;
    size_t padding = 0; // after the last event
};

std::vector<uint8_t> bytesOf(std::initializer_list<uint8_t> list)
{
    return list;
}

// A patch:Get with no property; the tests expect it to be answered with one patch:Set for each
// parameter.
Object getAll()
{
    return Object(LV2_PATCH__Get);
}

// ---------------------------------------------------------------------------
// One instance

// How the host gives the block length: its type and bytes, or none.
struct BlockLength
{
    // With no type the constructor adds no maxBlockLength option at all, which tests the host that
    // gives none.
    const char* type = nullptr;
    std::vector<uint8_t> bytes;

    static BlockLength ofInt(int32_t v) { return {LV2_ATOM__Int, bytesFrom(v)}; }
    static BlockLength ofLong(int64_t v) { return {LV2_ATOM__Long, bytesFrom(v)}; }
    static BlockLength ofDouble(double v) { return {LV2_ATOM__Double, bytesFrom(v)}; }

    // The byte count follows T, so an Int gives 4 bytes and a Long or Double gives 8; the option's
    // size is taken from it.
    template <typename T> static std::vector<uint8_t> bytesFrom(T v)
    {
        std::vector<uint8_t> b;
        put(b, v);
        return b;
    }
};

struct Cycle
{
    std::vector<float> left, right;
    // patch:Set messages the plug-in sent: value by property.
    std::map<LV2_URID, float> values;
    // Counts every patch:Set event found in the output, including repeats for the same property.
    int sets = 0;
    long allocations = 0; // made while the plug-in ran
};

class Plugin
{
public:
    // With `connectOutput` false the atom output port is never connected.
    Plugin(double rate, const BlockLength& block, std::optional<int32_t> sequenceSize = std::nullopt,
           bool connectOutput = true)
    {
        const LV2_URID intType = id(LV2_ATOM__Int);
        if (block.type != nullptr)
            options.push_back({LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__maxBlockLength),
                               (uint32_t)block.bytes.size(), id(block.type), block.bytes.data()});
        if (sequenceSize)
            options.push_back({LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t),
                               intType, &sequence});
        // An all-zero option ends the array.
        options.push_back({});
        sequence = sequenceSize.value_or(0);
        mapFeature = {LV2_URID__map, &urids().feature};
        // options.data() is taken only after the last push_back, so a later reallocation cannot
        // leave the feature pointing at freed memory.
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
        // The bundle path points nowhere, so the plug-in must not need any files from its bundle.
        handle = descriptor().instantiate(&descriptor(), rate, "/nonexistent/", features);
        // A refused instance leaves handle null; ok() reports it, and the destructor then skips
        // deactivate and cleanup.
        if (handle == nullptr)
            return;
        output = std::make_unique<uint64_t[]>(outputSize / sizeof(uint64_t));
        // Ports 4 to 6 read controls[4] to controls[6], which start as 0, 0 and 1.
        for (uint32_t port = numAudio + 2; port < numPorts; ++port)
            descriptor().connect_port(handle, port, &controls[port]);
        if (connectOutput)
            descriptor().connect_port(handle, outputPort, output.get());
        // The instance is activated here; the destructor deactivates it before cleanup.
        descriptor().activate(handle);
    }

    ~Plugin()
    {
        if (handle != nullptr)
        {
            descriptor().deactivate(handle);
            descriptor().cleanup(handle);
        }
    }

    bool ok() const { return handle != nullptr; }
    LV2_Handle instance() const { return handle; }

    // One cycle of `frames` with `input` (cut short by `cut` bytes) as the
    // event input.
    Cycle run(uint32_t frames, const Sequence& input = Sequence(), size_t cut = 0)
    {
        // The buffer lives only until runWith returns, so the plug-in must not keep the input
        // pointer past the cycle.
        auto in = input.buffer(cut);
        return runWith(frames, in.get());
    }

    // One cycle with the event input at `input`, as it is.
    Cycle runWith(uint32_t frames, const void* input)
    {
        Cycle c;
        // The audio buffers start as zeros, so samples the plug-in leaves unwritten count as
        // silence. For 0 frames they are empty.
        c.left.assign(frames, 0.0f);
        c.right.assign(frames, 0.0f);
        descriptor().connect_port(handle, 0, c.left.data());
        descriptor().connect_port(handle, 1, c.right.data());
        // connect_port takes a non-const pointer; the input is only meant to be read.
        descriptor().connect_port(handle, inputPort, const_cast<void*>(input));
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(output.get());
        // The host tells the plug-in how much room the output has through the atom's size, and
        // resets it every cycle.
        out->atom.size = outputSize - sizeof(LV2_Atom);
        // Type 0 marks the output as unwritten, so after a cycle in which the plug-in writes no
        // sequence, readSets finds no patch:Set.
        out->atom.type = 0;
        {
            // Only allocations made inside run are counted; reading the answers afterwards
            // allocates freely.
            AllocationCounter::Scope heap;
            descriptor().run(handle, frames);
            c.allocations = heap.count();
        }
        readSets(*out, c);
        return c;
    }

    // The atom output port to the plug-in's own buffer, or to `data`.
    void connectOutput(void* data) { descriptor().connect_port(handle, outputPort, data); }
    void connectOutput() { connectOutput(output.get()); }

    // Every parameter's value, as the plug-in answers a patch:Get for all.
    std::map<LV2_URID, float> values() { return run(64, Sequence().object(0, getAll())).values; }

private:
    static void readSets(const LV2_Atom_Sequence& out, Cycle& c)
    {
        if (out.atom.type != id(LV2_ATOM__Sequence))
            return;
        const auto* body = reinterpret_cast<const uint8_t*>(&out.body);
        // Offsets count from the sequence body, which takes 8 bytes; an event is read only if its
        // whole 16-byte header fits within the atom's size.
        for (uint64_t p = sizeof(LV2_Atom_Sequence_Body); p + sizeof(LV2_Atom_Event) <= out.atom.size;)
        {
            LV2_Atom_Event e;
            std::memcpy(&e, body + p, sizeof e);
            const uint8_t* o = body + p + sizeof e;
            uint32_t otype = 0;
            // An object's type is the second word of its body, after the id, so bodies under 8
            // bytes are skipped.
            if (e.body.type == id(LV2_ATOM__Object) && e.body.size >= 8)
                std::memcpy(&otype, o + 4, 4);
            if (otype == id(LV2_PATCH__Set))
            {
                ++c.sets;
                LV2_URID property = 0;
                float value = 0;
                // Properties start after the id and type; each has a 16-byte header, with its size
                // at +8, its type at +12 and its value at +16.
                for (uint32_t q = 8; q + 16 <= e.body.size;)
                {
                    uint32_t key, size, type;
                    std::memcpy(&key, o + q, 4);
                    std::memcpy(&size, o + q + 8, 4);
                    std::memcpy(&type, o + q + 12, 4);
                    if (key == id(LV2_PATCH__property) && type == id(LV2_ATOM__URID))
                        std::memcpy(&property, o + q + 16, 4);
                    if (key == id(LV2_PATCH__value) && type == id(LV2_ATOM__Float))
                        std::memcpy(&value, o + q + 16, 4);
                    // Advances past the header and the value padded to 8; a URID value of 4 bytes
                    // moves q by 24.
                    q += 16 + ((size + 7) & ~7u);
                }
                c.values[property] = value;
            }
            // The next event starts after the 16-byte header and the body rounded up to 8; a
            // 3-byte body moves p by 24.
            p += sizeof e + ((e.body.size + 7) & ~7u);
        }
    }

    // Storage that the features passed to instantiate point into; it lives as long as the Plugin.
    std::vector<LV2_Options_Option> options;
    int32_t sequence = 0;
    LV2_Feature mapFeature{}, optionsFeature{}, boundedFeature{};
    LV2_Handle handle = nullptr;
    std::unique_ptr<uint64_t[]> output;
    float controls[numPorts] = {0, 0, 0, 0, 0, 0, 1};
};

struct Level
{
    float peak = 0;
    bool finite = true;
};

// Scans the half-open frame range [from, to) on both channels, clamped to each channel's length;
// one NaN or infinity anywhere makes finite false.
Level levelOf(const Cycle& c, size_t from = 0, size_t to = SIZE_MAX)
{
    Level l;
    for (const auto* channel : {&c.left, &c.right})
    {
        const size_t end = std::min(to, channel->size());
        for (size_t i = std::min(from, end); i < end; ++i)
        {
            l.finite = l.finite && std::isfinite((*channel)[i]);
            l.peak = std::max(l.peak, std::abs((*channel)[i]));
        }
    }
    return l;
}

// Plays a note for `cycles` cycles of `frames` and returns the loudest
// sample; fails where a sample is not finite or past +-1.
float playNote(Plugin& p, uint32_t frames, int cycles)
{
    // The note-on goes only into the first cycle; the other cycles just let it ring, and the
    // note-off after the loop leaves the instance releasing for whoever uses it next.
    float peak = 0;
    for (int k = 0; k < cycles; ++k)
    {
        Sequence in;
        if (k == 0)
            in.midi(0, bytesOf({0x90, 60, 100}));
        const Level l = levelOf(p.run(frames, in));
        EXPECT_TRUE(l.finite);
        EXPECT_LE(l.peak, 1.0f);
        peak = std::max(peak, l.peak);
    }
    p.run(frames, Sequence().midi(0, bytesOf({0x80, 60, 0})));
    return peak;
}

// The peak a note must pass to count as sounding.
constexpr float audible = 1e-3f;

// A parameter that a patch:Set of a huge value changes, and that value: what
// the malformed messages aim at, so that an applied one would show.
struct Target
{
    LV2_URID property = 0;
    float changed = 0;
};

Target target()
{
    // Computed once for all tests: it tries each parameter in URID order on one instance, sets it
    // to 1e9 and keeps the first whose reported value changes. Changed is the value read back,
    // since the plug-in may clamp it.
    static const Target t = []
    {
        Target found;
        Plugin p(48000, BlockLength::ofInt(512));
        const auto before = p.values();
        for (const auto& [property, value] : before)
        {
            Object set(LV2_PATCH__Set);
            set.urid(LV2_PATCH__property, property).number(LV2_PATCH__value, 1e9f);
            p.run(64, Sequence().object(0, set));
            const float after = p.values()[property];
            // Earlier trials' sets stay on the same instance, so each later parameter is compared
            // against the value read before any set was sent.
            if (after != value)
                return Target{property, after};
        }
        // Found keeps property 0 when no parameter changed; tests check for that before relying on
        // the target.
        return found;
    }();
    return t;
}

Object setOf(LV2_URID property)
{
    Object set(LV2_PATCH__Set);
    set.urid(LV2_PATCH__property, property);
    return set;
}

struct Malformed
{
    const char* name;
    Sequence input;
    size_t cut = 0; // bytes of the image left out of the buffer
};

std::vector<Malformed> malformedInputs()
{
    const LV2_URID urid = id(LV2_ATOM__URID), property = id(LV2_PATCH__property);
    const LV2_URID value = id(LV2_PATCH__value);
    // Every malformed patch:Set aims at the target's property, so an applied one would show up as
    // a changed value.
    const Target t = target();
    const auto huge = BlockLength::bytesFrom(1e9f);
    std::vector<Malformed> cases;
    // The buffer holds only the 8-byte object body, while the event claims close to 2 GiB.
    cases.push_back({"a patch:Get claiming 2 GiB", Sequence().object(0, getAll(), 0x7FFFFFF8u)});
    cases.push_back({"an event header cut off by the sequence's end",
                     Sequence().midi(0, bytesOf({0x80, 60, 0})).raw(std::vector<uint8_t>(10, 0))});
    // The object claims 64 bytes but its body holds only the 8 bytes of id and type.
    cases.push_back({"an object larger than the sequence", Sequence().object(0, getAll(), 64)});
    {
        Object o(LV2_PATCH__Get);
        // Ten zero bytes after the type: fewer than the 16 bytes a property header needs.
        o.body.resize(o.body.size() + 10, 0);
        cases.push_back({"a property header cut off by its object's end", Sequence().object(0, o)});
    }
    {
        Object o(LV2_PATCH__Get);
        // The property claims 64 bytes of value, but only the 4-byte URID (padded to 8) follows.
        o.property(property, urid, BlockLength::bytesFrom(t.property), 64);
        cases.push_back({"a property body past its object's end", Sequence().object(0, o)});
    }
    {
        Object o(LV2_PATCH__Get);
        // A URID value of size 0 whose header ends the object, so reading the value would run past
        // the object's end.
        o.property(property, urid, {});
        cases.push_back({"a URID of size 0 last in an object", Sequence().object(0, o)});
    }
    cases.push_back(
        {"a patch:Get in an atom that is not a Sequence", Sequence(LV2_ATOM__Chunk).object(0, getAll())});
    cases.push_back({"a patch:Set without a value", Sequence().object(0, setOf(t.property))});
    cases.push_back(
        {"a patch:Set with a string value",
         Sequence().object(
             0, setOf(t.property).property(value, id(LV2_ATOM__String), bytesOf({'1', 'e', '9', 0})))});
    cases.push_back({"a patch:Set with a float of 2 bytes",
                     Sequence().object(0, setOf(t.property).property(value, id(LV2_ATOM__Float), {0, 0}))});
    cases.push_back(
        {"a patch:Set with a NaN value",
         Sequence().object(
             0, setOf(t.property).number(LV2_PATCH__value, std::numeric_limits<float>::quiet_NaN()))});
    // The property carries no URID, so the huge value has no parameter it could apply to.
    cases.push_back({"a patch:Set with a property of size 0",
                     Sequence().object(0, Object(LV2_PATCH__Set)
                                              .property(property, urid, {})
                                              .property(value, id(LV2_ATOM__Float), huge))});
    cases.push_back({"a patch:Set larger than the sequence",
                     Sequence().object(0, setOf(t.property).number(LV2_PATCH__value, 1e9f), 4096)});
    // The body is 4 bytes, too short for an object's id and type.
    cases.push_back(
        {"a short Object atom", Sequence().event(0, id(LV2_ATOM__Object), bytesOf({0, 0, 0, 0}))});
    // A MIDI event with no body ends the buffer right after its header.
    cases.push_back({"a MIDI event of size 0 last in the sequence", Sequence().midi(0, {})});
    // One byte is there but the event claims 3, which would run past the sequence.
    cases.push_back({"a MIDI event longer than the sequence", Sequence().midi(0, bytesOf({0x90}), 3)});
    // The empty image with 4 bytes cut off is 12 bytes long and claims 4: less than the sequence
    // body.
    cases.push_back({"a sequence shorter than its own header", Sequence(), 4});
    return cases;
}

TEST(Lv2HostileInput, MalformedEventsAreDroppedAndANoteStillSounds)
{
    ASSERT_NE(target().property, 0u) << "no parameter answered a patch:Set";
    for (const auto& m : malformedInputs())
    {
        SCOPED_TRACE(m.name);
        Plugin p(48000, BlockLength::ofInt(512));
        ASSERT_TRUE(p.ok());
        // Each case runs on a fresh instance, and before and after are read through patch:Get
        // answers, so a malformed message that got applied would change the map.
        const auto before = p.values();
        ASSERT_EQ(before.size(), numParams);
        const Cycle bad = p.run(512, m.input, m.cut);
        // A malformed patch:Get must not be answered; none of the other cases sends a Get, so they
        // expect no answers either.
        EXPECT_EQ(bad.sets, 0) << "answered a malformed patch:Get";
        EXPECT_EQ(p.values(), before);
        EXPECT_GT(playNote(p, 512, 8), audible);
    }
}

TEST(Lv2HostileInput, AWellFormedSetStillApplies)
{
    const Target t = target();
    ASSERT_NE(t.property, 0u);
    Plugin p(48000, BlockLength::ofInt(512));
    const float before = p.values()[t.property];
    ASSERT_NE(before, t.changed);
    // The well-formed counterpart of the malformed patch:Set cases: the same target and value do
    // apply, so a dropped malformed one is not simply a value the plug-in ignores.
    p.run(64, Sequence().object(0, setOf(t.property).number(LV2_PATCH__value, 1e9f)));
    EXPECT_EQ(p.values()[t.property], t.changed);
}

TEST(Lv2HostileInput, PatchGetsAreAnsweredOncePerParameterACycle)
{
    struct Case
    {
        const char* name;
        int count;
        bool all;
        int expected;
    };
    // Many Gets in one cycle still give one answer per parameter: 2000 Gets for all give numParams
    // answers, and 300 Gets for one give a single answer.
    const Case cases[] = {{"2000 for all", 2000, true, (int)numParams},
                          {"300 for one", 300, false, 1},
                          {"one for all", 1, true, (int)numParams}};
    const LV2_URID one = target().property;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A sequence size of 1 MiB lets 2000 events of 16 bytes of header and 16 of object fit
        // into one input.
        Plugin p(48000, BlockLength::ofInt(64), 1 << 20);
        // A first cycle without input, so the counted cycle is not the instance's first run.
        p.run(64);
        Sequence in;
        for (int k = 0; k < c.count; ++k)
            in.object(k % 64, c.all ? getAll() : getAll().urid(LV2_PATCH__property, one));
        const Cycle answered = p.run(64, in);
        EXPECT_EQ(answered.sets, c.expected);
        EXPECT_EQ(answered.values.size(), (size_t)c.expected);
    }
}

// ---------------------------------------------------------------------------
// Host numbers

TEST(Lv2HostNumbers, AnyRateAndBlockLengthInstantiatesOrIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double rate;
        BlockLength block;
        bool instantiates;
        bool audible;
    };
    // Instantiates tells whether the plug-in must accept the numbers; audible is checked only for
    // accepted instances, so the very low and negative rates just have to run without failing
    // playNote's checks.
    const Case cases[] = {
        {"the lowest rate", 1.0, BlockLength::ofInt(512), true, false},
        {"a rate of 0", 0.0, BlockLength::ofInt(512), true, false},
        {"a negative rate", -44100.0, BlockLength::ofInt(512), true, false},
        {"minus infinity", -inf, BlockLength::ofInt(512), true, false},
        {"a rate that is no number", nan, BlockLength::ofInt(512), false, false},
        {"the highest rate", 768000.0, BlockLength::ofInt(512), true, true},
        {"a rate of 6e8", 6e8, BlockLength::ofInt(512), true, true},
        {"a rate of 1e12", 1e12, BlockLength::ofInt(512), true, true},
        {"an infinite rate", inf, BlockLength::ofInt(512), true, true},
        {"the shortest block", 48000.0, BlockLength::ofInt(1), true, true},
        {"a block of 0", 48000.0, BlockLength::ofInt(0), true, true},
        {"a block of -5", 48000.0, BlockLength::ofInt(-5), true, true},
        {"the longest block", 48000.0, BlockLength::ofInt(65536), true, true},
        {"a block of INT_MAX", 48000.0, BlockLength::ofInt(INT_MAX), true, true},
        {"a block of INT_MIN", 48000.0, BlockLength::ofInt(INT_MIN), true, true},
        {"a block of 2^40 as a Long", 48000.0, BlockLength::ofLong(int64_t{1} << 40), true, true},
        {"a block of 1e300 as a Double", 48000.0, BlockLength::ofDouble(1e300), true, true},
        {"a block that is no number", 48000.0, BlockLength::ofDouble(nan), false, false},
        {"a block of the wrong size", 48000.0, BlockLength{LV2_ATOM__Int, {1, 0}}, false, false},
        {"no block length", 48000.0, BlockLength{}, false, false},
        {"both ends beyond", 1e12, BlockLength::ofInt(INT_MAX), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(c.rate, c.block);
        ASSERT_EQ(p.ok(), c.instantiates);
        if (!p.ok())
            continue;
        // Cycles of 2048 frames are four times the 512 given as the block length in most cases, so
        // they run in pieces.
        const float peak = playNote(p, 2048, 8);
        if (c.audible)
        {
            EXPECT_GT(peak, audible);
        }
    }
}

// A sequence size of no bytes or fewer is no size and is ignored; a size that
// cannot hold one event as the atom utilities append it (16 bytes of header,
// 16 of event header and 8 of padded body) is refused. No instance is deaf.
TEST(Lv2HostNumbers, ASequenceSizeIsNoSizeOrHoldsAnEvent)
{
    struct Case
    {
        const char* name;
        int32_t declared;
        bool instantiates;
    };
    const Case cases[] = {
        {"-1", -1, true},
        {"0", 0, true},
        {"INT_MIN", INT_MIN, true},
        {"a header's 16", 16, false},
        {"one byte short of an event", 39, false},
        {"1", 1, false},
        {"one event", 40, true},
        {"4096", 4096, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The declared size becomes the sequenceSize option; the smallest size that holds an event
        // is 16 + 16 + 8 = 40, so 39 is refused and 40 is accepted.
        Plugin p(48000, BlockLength::ofInt(512), c.declared);
        ASSERT_EQ(p.ok(), c.instantiates);
        if (p.ok())
        {
            EXPECT_GT(playNote(p, 512, 8), audible);
        }
    }
}

// ---------------------------------------------------------------------------
// Cycles longer than the block length, and floods of events

TEST(Lv2HostileInput, ACycleLongerThanTheBlockLengthPlaysInPiecesOnTime)
{
    // A block length of 64, so a 1000-frame cycle has to be split into pieces.
    Plugin p(48000, BlockLength::ofInt(64));
    p.run(64);
    // Any allocation the first long cycle makes happens here, outside the cycle that is counted.
    p.run(1000); // anything the first long cycle sets up
    Sequence in;
    // patch:Get in two pieces: still one answer for each parameter.
    in.object(0, getAll()).midi(700, bytesOf({0x90, 60, 100})).object(900, getAll());
    const Cycle c = p.run(1000, in);
    EXPECT_EQ(c.allocations, 0);
    // Events act at the start of the processor's 32-frame steps.
    EXPECT_LT(levelOf(c, 0, 700 - 32).peak, 1e-6f);
    const Level late = levelOf(c, 700);
    EXPECT_TRUE(late.finite);
    EXPECT_GT(late.peak, audible);
    EXPECT_LE(late.peak, 1.0f);
    // The two Gets are answered together, so each parameter gets one answer for the cycle.
    EXPECT_EQ(c.sets, (int)numParams);
}

TEST(Lv2HostileInput, CyclesOfChangingLengthsAllocateNothing)
{
    // Shorter and longer than the one before, and than the block length.
    const uint32_t lengths[] = {64, 17, 64, 1, 63, 200, 64, 0, 129, 64};
    Plugin p(48000, BlockLength::ofInt(64));
    p.run(64);
    for (const uint32_t frames : lengths)
    {
        SCOPED_TRACE(frames);
        Sequence in;
        // The note-off at frames / 2 is 0 in the 0- and 1-frame cycles, so it shares a time with
        // the note-on.
        in.midi(0, bytesOf({0x90, 60, 100})).midi(frames / 2, bytesOf({0x80, 60, 0})).object(0, getAll());
        const Cycle c = p.run(frames, in);
        EXPECT_EQ(c.allocations, 0);
        EXPECT_EQ(c.sets, (int)numParams);
        EXPECT_TRUE(levelOf(c).finite);
    }
}

// Loudness of the last cycle after `seconds` of cycles with nothing in them.
float levelAfter(Plugin& p, double seconds)
{
    float last = 0;
    // Cycles of 512 frames at 48 kHz: 10 seconds make 937 cycles, and only the last cycle's peak
    // is returned.
    for (int k = 0; k < (int)(seconds * 48000 / 512); ++k)
        last = levelOf(p.run(512)).peak;
    return last;
}

// Runs a cycle of `in`, which allocates nothing; after `seconds` there is
// silence where `releases`, else the level is kept in `held`.
void runThenListen(Plugin& p, const Sequence& in, double seconds, bool releases, float& held)
{
    // The cycle holding the flood or the panic must not allocate, however many events it carries.
    EXPECT_EQ(p.run(512, in).allocations, 0);
    const float level = levelAfter(p, seconds);
    if (releases)
    {
        EXPECT_LT(level, 1e-4f);
    }
    else
        held = level;
}

TEST(Lv2HostileInput, AFloodOfControllersNeverDropsTheRelease)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> flood;
        std::vector<uint8_t> release;
        bool released;
        bool struckAgain = false; // released and struck again before the flood
    };
    const Case cases[] = {
        {"controllers, then a note-off", {0xB0, 1, 64}, {0x80, 60, 0}, true},
        {"pitch bends, then a note-on of velocity 0", {0xE0, 0, 64}, {0x90, 60, 0}, true},
        {"controllers, then all notes off", {0xB0, 1, 64}, {0xB0, 123, 0}, true},
        {"the note struck again, controllers, then a note-off", {0xB0, 1, 64}, {0x81, 60, 0}, true, true},
        {"the note struck again, controllers, then all sound off", {0xB0, 1, 64}, {0xB0, 120, 0}, true, true},
        {"controllers, and no release", {0xB0, 1, 64}, {0xB0, 1, 64}, false},
    };
    float held = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The 1 MiB sequence size holds the 5000 flood events, each 24 bytes.
        Plugin p(48000, BlockLength::ofInt(512), 1 << 20);
        p.run(512, Sequence().midi(0, bytesOf({0x90, 60, 100})));
        Sequence in;
        if (c.struckAgain)
            in.midi(0, bytesOf({0x80, 60, 0})).midi(0, bytesOf({0x90, 60, 100}));
        for (int k = 0; k < 5000; ++k)
            in.midi(k / 100, c.flood);
        in.midi(100, c.release);
        runThenListen(p, in, 10.0, c.released, held);
    }
    // The case with no release is listed last, so held comes from it.
    EXPECT_GT(held, audible) << "the held note must still sound, or the released ones show nothing";
}

// ---------------------------------------------------------------------------
// Instances made and ended at once

TEST(Lv2HostNumbers, InstancesMadeAndEndedFromSeveralThreads)
{
    constexpr int threads = 4, rounds = 6;
    std::vector<std::thread> workers;
    // Each thread writes only its own slot, so the counts need no lock.
    std::vector<int> sounded(threads, 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [t, &sounded]
            {
                for (int r = 0; r < rounds; ++r)
                {
                    // The rates differ by thread number, so the instances are built with different
                    // numbers at the same time.
                    Plugin p(44100.0 + t, BlockLength::ofInt(256));
                    if (!p.ok())
                        continue;
                    p.run(256, Sequence().midi(0, {0x90, 60, 100}));
                    // The second cycle has no input, so it measures the note struck in the cycle
                    // before.
                    if (levelOf(p.run(256)).peak > audible)
                        ++sounded[(size_t)t];
                }
            });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(sounded[(size_t)t], rounds) << "thread " << t;
}

// ---------------------------------------------------------------------------
// Saved states through the state interface

const LV2_State_Interface& stateInterface()
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(descriptor().extension_data(LV2_STATE__interface));
    // Every state test needs the interface, so a plug-in without one ends the run.
    if (state == nullptr)
        std::abort();
    return *state;
}

const std::string stateKey = "https://velk.invalid/plugins/velk:StateString";
// Program indices 0 to 127 are valid; 128 is the first one past the bank.
constexpr int32_t bankSize = 128; // the built-in bank's programs
const std::string programKey = "https://velk.invalid/plugins/velk:Program";

// A host's store of values by key, each in a heap buffer of exactly its size,
// and a store function that may fail.
struct HostState
{
    struct Value
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        uint32_t type = 0;
    };
    std::map<LV2_URID, Value> values;
    LV2_State_Status storeStatus = LV2_STATE_SUCCESS;
    int retrieved = 0;

    void set(const std::string& key, const char* type, const void* data, size_t size)
    {
        // At least one byte is allocated, so a value of size 0 still has a pointer to hand back
        // from retrieve.
        Value v{std::make_unique<uint8_t[]>(std::max<size_t>(size, 1)), size, id(type)};
        if (size > 0)
            std::memcpy(v.bytes.get(), data, size);
        // Keys are stored by URID, the same form retrieve receives them in; a repeated key
        // replaces the earlier value.
        values[id(key.c_str())] = std::move(v);
    }

    // As hosts keep a string: its bytes and the zero after them.
    void setString(const std::string& key, const std::string& text, bool zero = true)
    {
        set(key, LV2_ATOM__String, text.data(), text.size() + (zero ? 1 : 0));
    }

    std::string string(const std::string& key) const
    {
        const auto it = values.find(id(key.c_str()));
        if (it == values.end())
            return {};
        const auto* text = reinterpret_cast<const char*>(it->second.bytes.get());
        // strnlen stops at the stored size, so a value without a zero byte is not read past its
        // buffer.
        return std::string(text, strnlen(text, it->second.size));
    }

    static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                                  uint32_t type, uint32_t)
    {
        auto& self = *static_cast<HostState*>(h);
        // An injected failure returns that status and stores nothing.
        if (self.storeStatus != LV2_STATE_SUCCESS)
            return self.storeStatus;
        // Key and type go back through their URI strings, since set() maps both again.
        self.set(urids().uri(key), urids().uri(type).c_str(), value, size);
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags)
    {
        auto& self = *static_cast<HostState*>(h);
        // Counts every lookup, found or not, so a test can tell that restore asked the host.
        ++self.retrieved;
        const auto it = self.values.find(key);
        // A missing key returns null and leaves size, type and flags untouched.
        if (it == self.values.end())
            return nullptr;
        *size = it->second.size;
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.bytes.get();
    }
};

LV2_State_Status save(Plugin& p, HostState& state)
{
    const LV2_Feature* none[] = {nullptr};
    // No features and flags 0.
    return stateInterface().save(p.instance(), &HostState::store, &state, 0, none);
}

LV2_State_Status restore(Plugin& p, HostState& state)
{
    const LV2_Feature* none[] = {nullptr};
    return stateInterface().restore(p.instance(), &HostState::retrieve, &state, 0, none);
}

// A state string saved by an instance whose target parameter was changed, so
// that loading it shows.
std::string changedState()
{
    Plugin p(48000, BlockLength::ofInt(512));
    // The saved state includes the target changed to its clamped value, so a restore of it shows
    // as a change.
    p.run(64, Sequence().object(0, setOf(target().property).number(LV2_PATCH__value, 1e9f)));
    HostState state;
    EXPECT_EQ(save(p, state), LV2_STATE_SUCCESS);
    // Empty when the plug-in stored nothing under the state key.
    return state.string(stateKey);
}

// The same state with its leading byte count moved by `by`.
std::string withCount(const std::string& text, long long by)
{
    // The text starts with a decimal count and a dot, so "12.ABCD" moved by 1 becomes "13.ABCD". A
    // text without a dot or without a leading number makes stoll or substr throw.
    const auto dot = text.find('.');
    return std::to_string(std::stoll(text.substr(0, dot)) + by) + text.substr(dot);
}

TEST(Lv2HostileState, ADamagedStateIsRefusedAndChangesNothing)
{
    ASSERT_NE(target().property, 0u);
    const std::string real = changedState();
    ASSERT_FALSE(real.empty());
    struct Case
    {
        const char* name;
        std::function<void(HostState&)> fill;
        LV2_State_Status expected;
    };
    auto text = [](std::string s, bool zero = true)
    { return [s, zero](HostState& h) { h.setString(stateKey, s, zero); }; };
    const Case cases[] = {
        {"a negative count", text("-1.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a count of 2^32 - 1", text("4294967295.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a count past 64 bits", text("99999999999999999999.A"), LV2_STATE_ERR_UNKNOWN},
        {"a count of INT_MAX", text("2147483647.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a count with a plus", text("+3.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a count after a blank", text(" 3.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a count and no text", text("4."), LV2_STATE_ERR_UNKNOWN},
        {"no dot", text("3AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"no count", text(".AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"an empty string", text(""), LV2_STATE_ERR_UNKNOWN},
        {"a character the encoding never writes", text("3.AA=A"), LV2_STATE_ERR_UNKNOWN},
        {"bytes after the string's end",
         [](HostState& h) { h.set(stateKey, LV2_ATOM__String, "3.AAAA\0x", 8); }, LV2_STATE_ERR_UNKNOWN},
        {"a count one larger than the text holds", text(withCount(real, 1)), LV2_STATE_ERR_UNKNOWN},
        {"a count one smaller than the text holds", text(withCount(real, -1)), LV2_STATE_ERR_UNKNOWN},
        {"the real state cut short", text(real.substr(0, real.size() - 1)), LV2_STATE_ERR_UNKNOWN},
        {"an intact string that holds no state", text("3.AAAA"), LV2_STATE_ERR_UNKNOWN},
        {"a state that is not a string",
         [&real](HostState& h) { h.set(stateKey, LV2_ATOM__Chunk, real.data(), real.size() + 1); },
         LV2_STATE_ERR_BAD_TYPE},
        {"no state at all", [](HostState&) {}, LV2_STATE_ERR_NO_PROPERTY},
        {"a program past the bank",
         [](HostState& h)
         {
             const int32_t index = 100000;
             h.set(programKey, LV2_ATOM__Int, &index, sizeof index);
         },
         LV2_STATE_ERR_UNKNOWN},
        {"a negative program",
         [](HostState& h)
         {
             const int32_t index = -1;
             h.set(programKey, LV2_ATOM__Int, &index, sizeof index);
         },
         LV2_STATE_ERR_UNKNOWN},
        {"the program one past the bank's last",
         [](HostState& h)
         {
             const int32_t index = bankSize;
             h.set(programKey, LV2_ATOM__Int, &index, sizeof index);
         },
         LV2_STATE_ERR_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512));
        ASSERT_TRUE(p.ok());
        const auto before = p.values();
        HostState state;
        c.fill(state);
        EXPECT_EQ(restore(p, state), c.expected);
        // Proves the plug-in asked for the state before it refused it.
        EXPECT_GT(state.retrieved, 0);
        // A refused restore must leave every parameter as it was.
        EXPECT_EQ(p.values(), before);
        EXPECT_GT(playNote(p, 512, 8), audible);
    }
}

TEST(Lv2HostileState, AnIntactStateOrProgramStillLoads)
{
    const Target t = target();
    ASSERT_NE(t.property, 0u);
    const std::string real = changedState();
    struct Case
    {
        const char* name;
        std::function<void(HostState&)> fill;
        bool changesTarget;
    };
    const Case cases[] = {
        {"the state as saved", [&real](HostState& h) { h.setString(stateKey, real); }, true},
        {"the state without its zero", [&real](HostState& h) { h.setString(stateKey, real, false); }, true},
        {"a program preset",
         [](HostState& h)
         {
             const int32_t index = 5;
             h.set(programKey, LV2_ATOM__Int, &index, sizeof index);
         },
         false},
        {"the bank's last program",
         [](HostState& h)
         {
             // Index 127, the last valid program.
             const int32_t index = bankSize - 1;
             h.set(programKey, LV2_ATOM__Int, &index, sizeof index);
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512));
        const auto before = p.values();
        HostState state;
        c.fill(state);
        EXPECT_EQ(restore(p, state), LV2_STATE_SUCCESS);
        const auto after = p.values();
        // Every case, programs included, must change some parameter; only state cases also check
        // the target's exact value.
        EXPECT_NE(after, before);
        if (c.changesTarget)
        {
            EXPECT_EQ(after.at(t.property), t.changed);
        }
        EXPECT_GT(playNote(p, 512, 8), audible);
    }
}

// The framework's decoder counts the text's bits in an int: the text of
// 268,435,456 bytes takes it past INT_MAX. Refused before anything is
// allocated (the decoder would allocate the count, then its text's copy).
TEST(Lv2HostileState, ACountPastWhatTheDecoderTakesIsRefusedAtOnce)
{
    Plugin p(48000, BlockLength::ofInt(512));
    const auto before = p.values();
    const uint64_t count = 268435456;
    const std::string head = std::to_string(count) + ".";
    // 268435456 bytes take (2147483648 + 5) / 6 = 357913942 characters of text, plus the 10
    // characters of "268435456." and the zero.
    const size_t size = head.size() + (size_t)((count * 8 + 5) / 6) + 1;
    HostState state;
    // The value is built in place and moved in, so the large buffer is not copied a second time.
    HostState::Value v{std::make_unique<uint8_t[]>(size), size, id(LV2_ATOM__String)};
    std::memcpy(v.bytes.get(), head.data(), head.size());
    std::memset(v.bytes.get() + head.size(), 'A', size - head.size() - 1);
    v.bytes[size - 1] = 0;
    state.values[id(stateKey.c_str())] = std::move(v);
    long allocations = 0;
    LV2_State_Status status;
    {
        // Only the restore itself is counted; building the text allocated beforehand.
        AllocationCounter::Scope heap;
        status = restore(p, state);
        allocations = heap.count();
    }
    EXPECT_EQ(status, LV2_STATE_ERR_UNKNOWN);
    EXPECT_EQ(allocations, 0);
    // Frees the large buffer before the instance is played again.
    state.values.clear();
    EXPECT_EQ(p.values(), before);
    EXPECT_GT(playNote(p, 512, 8), audible);
}

TEST(Lv2HostileState, SaveReportsTheStoresFailure)
{
    const LV2_State_Status statuses[] = {LV2_STATE_SUCCESS, LV2_STATE_ERR_NO_SPACE, LV2_STATE_ERR_UNKNOWN,
                                         LV2_STATE_ERR_BAD_TYPE};
    for (const auto status : statuses)
    {
        SCOPED_TRACE(status);
        Plugin p(48000, BlockLength::ofInt(512));
        HostState state;
        state.storeStatus = status;
        EXPECT_EQ(save(p, state), status);
        // A failing store must leave the host empty, and a working one must receive at least one
        // value.
        EXPECT_EQ(state.values.empty(), status != LV2_STATE_SUCCESS);
        EXPECT_GT(playNote(p, 512, 8), audible);
    }
}

// ---------------------------------------------------------------------------
// A host's panic

TEST(Lv2HostilePanic, EveryReleaseOfAPanicReachesTheVoices)
{
    struct Case
    {
        const char* name;
        bool noteByNote; // note 0 on every channel, then note 1, ...; else channel by channel
        uint8_t status;
        bool panic;
    };
    const Case cases[] = {
        {"note-offs, note by note across the channels", true, 0x80, true},
        {"note-offs, channel by channel", false, 0x80, true},
        {"note-ons of velocity 0, note by note across the channels", true, 0x90, true},
        {"no panic", true, 0x80, false},
    };
    float held = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512), 1 << 16);
        Sequence chord;
        // A chord of the 25 notes 60 to 84 on channel 1 (status 0x90), all at frame 0.
        for (uint8_t note = 60; note <= 84; ++note)
            chord.midi(0, bytesOf({0x90, note, 100}));
        p.run(512, chord);
        Sequence panic;
        // 2048 messages, every note on every channel, at times k / 4, spread over frames 0 to 511.
        // The 1 << 16 byte sequence size holds their 2048 times 24 bytes.
        for (int k = 0; c.panic && k < 16 * 128; ++k)
        {
            // Note by note, k = 17 gives note 1 on channel 2; channel by channel, k = 129 gives
            // note 1 on channel 2 as well.
            const int note = c.noteByNote ? k / 16 : k % 128, channel = c.noteByNote ? k % 16 : k / 128;
            panic.midi(k / 4, bytesOf({(uint8_t)(c.status | channel), (uint8_t)note, 0}));
        }
        runThenListen(p, panic, 5.0, c.panic, held);
    }
    EXPECT_GT(held, audible) << "the chord must sound without a panic, or the panics show nothing";
}

// ---------------------------------------------------------------------------
// Transport positions, which the framework's wrapper reads for its play head

// A property of a time:Position: its key, type and bytes.
struct Field
{
    const char* key;
    const char* type;
    std::vector<uint8_t> bytes;
};

template <typename T> Field field(const char* key, const char* type, T value)
{
    // The byte count follows T, so a position field may carry a type of another width than a host
    // would send.
    return {key, type, BlockLength::bytesFrom(value)};
}

// Every field the play head reads, as a host sends them.
std::vector<Field> wholePosition()
{
    // Frame 96000 is two seconds at 48 kHz; the other fields describe bar 2 of a 4/4 bar at 120
    // beats per minute.
    return {field(LV2_TIME__frame, LV2_ATOM__Long, int64_t{96000}),
            field(LV2_TIME__speed, LV2_ATOM__Float, 1.0f),
            field(LV2_TIME__bar, LV2_ATOM__Long, int64_t{2}),
            field(LV2_TIME__beat, LV2_ATOM__Double, 9.5),
            field(LV2_TIME__beatUnit, LV2_ATOM__Int, int32_t{4}),
            field(LV2_TIME__beatsPerBar, LV2_ATOM__Float, 4.0f),
            field(LV2_TIME__beatsPerMinute, LV2_ATOM__Float, 120.0f)};
}

// Each field becomes one property, in the given order and with its bytes as they are.
Object positionOf(const std::vector<Field>& fields)
{
    Object o(LV2_TIME__Position);
    for (const auto& f : fields)
        o.property(id(f.key), id(f.type), f.bytes);
    return o;
}

// A field's type, size and number, for a case's name.
std::string describe(const Field& f)
{
    // The type's name is what follows its URI's last '#', such as "Double" for the atom's Double
    // type.
    const std::string type = std::strrchr(f.type, '#') + 1;
    double v = 0;
    if (type == "Double" && f.bytes.size() == 8)
        std::memcpy(&v, f.bytes.data(), 8);
    else if (type == "Float" && f.bytes.size() == 4)
    {
        float g = 0;
        std::memcpy(&g, f.bytes.data(), 4);
        v = g;
    }
    else if (type == "Long" && f.bytes.size() == 8)
    {
        int64_t l = 0;
        std::memcpy(&l, f.bytes.data(), 8);
        v = (double)l;
    }
    else
        return type + " of " + std::to_string(f.bytes.size()) + " bytes";
    char number[32];
    std::snprintf(number, sizeof number, "%g", v);
    return type + " " + number;
}

struct PositionCase
{
    std::string name;
    std::vector<Field> fields;
};

std::vector<PositionCase> positionCases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const float nanf = std::numeric_limits<float>::quiet_NaN(), inff = std::numeric_limits<float>::infinity();
    std::vector<PositionCase> cases{{"every field", wholePosition()},
                                    {"no field", {}},
                                    {"speed and frame alone", {wholePosition()[0], wholePosition()[1]}}};
    for (size_t k = 0; k < wholePosition().size(); ++k)
    {
        auto fields = wholePosition();
        // The name is taken before erase removes the field it refers to.
        cases.push_back({std::string("without ") + fields[k].key, {}});
        fields.erase(fields.begin() + (long)k);
        cases.back().fields = fields;
    }
    // Numbers outside the type each is converted to, and misfits.
    const Field outside[] = {
        field(LV2_TIME__beatsPerBar, LV2_ATOM__Float, nanf),
        field(LV2_TIME__beatsPerBar, LV2_ATOM__Float, 1e30f),
        field(LV2_TIME__beatsPerBar, LV2_ATOM__Double, 3e9),
        field(LV2_TIME__beatsPerBar, LV2_ATOM__Double, 2147483647.0),
        field(LV2_TIME__beatsPerBar, LV2_ATOM__Double, -1e300),
        field(LV2_TIME__beatUnit, LV2_ATOM__Double, 1e300),
        field(LV2_TIME__beatUnit, LV2_ATOM__Float, nanf),
        field(LV2_TIME__beatUnit, LV2_ATOM__Double, -3e9),
        field(LV2_TIME__beatUnit, LV2_ATOM__Long, int64_t{1} << 40),
        field(LV2_TIME__frame, LV2_ATOM__Double, nan),
        field(LV2_TIME__frame, LV2_ATOM__Double, inf),
        field(LV2_TIME__frame, LV2_ATOM__Float, -inff),
        field(LV2_TIME__frame, LV2_ATOM__Double, 1e19),
        field(LV2_TIME__frame, LV2_ATOM__Float, 9.3e18f),
        field(LV2_TIME__bar, LV2_ATOM__Double, 1e30),
        field(LV2_TIME__bar, LV2_ATOM__Float, nanf),
        field(LV2_TIME__beat, LV2_ATOM__Double, nan),
        field(LV2_TIME__beatsPerMinute, LV2_ATOM__Double, 1e300),
        field(LV2_TIME__speed, LV2_ATOM__Double, -1e300),
        field(LV2_TIME__speed, LV2_ATOM__Double, nan),
        {LV2_TIME__frame, LV2_ATOM__Long, {1, 2, 3, 4}},
        {LV2_TIME__beatUnit, LV2_ATOM__String, {'4', 0}},
    };
    // Every key in the list occurs once in the whole position, so each case replaces exactly one
    // field and keeps the rest.
    for (const auto& f : outside)
    {
        auto fields = wholePosition();
        for (auto& w : fields)
            if (std::strcmp(w.key, f.key) == 0)
                w = f;
        cases.push_back({std::string(f.key) + " as " + describe(f), fields});
    }
    return cases;
}

// The sanitizer build stops at any undefined behaviour the framework meets.
TEST(Lv2HostilePositions, AnyPositionIsReadSafelyAndANoteStillSounds)
{
    for (const auto& c : positionCases())
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512));
        ASSERT_TRUE(p.ok());
        const Object position = positionOf(c.fields);
        Sequence in;
        // The same body arrives three times: as an Object at frame 0, as a Blank at 10, and as an
        // Object at 600.
        in.object(0, position).event(10, id(LV2_ATOM__Blank), position.body).object(600, position);
        const Cycle cycle = p.run(512, in);
        // Reading positions, however odd, must not allocate in the cycle.
        EXPECT_EQ(cycle.allocations, 0);
        EXPECT_TRUE(levelOf(cycle).finite);
        // A 2000-frame cycle with a 512 block length, so the events are handled in pieces.
        p.run(2000, in); // in pieces
        EXPECT_GT(playNote(p, 512, 4), audible);
    }
}

// ---------------------------------------------------------------------------
// The atom output port unconnected

TEST(Lv2HostilePorts, AnUnconnectedOutputPortCrashesNothing)
{
    struct Case
    {
        const char* name;
        bool connectedToNull; // else never connected
        uint32_t frames;
    };
    const Case cases[] = {
        {"connected to NULL, a cycle of the block length", true, 512},
        {"connected to NULL, a shorter cycle", true, 100},
        {"connected to NULL, a cycle of no length", true, 0},
        {"connected to NULL, a cycle in pieces", true, 1500},
        {"never connected, a cycle of the block length", false, 512},
        {"never connected, a cycle in pieces", false, 1500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A sequence size of 0 counts as no size. When connectedToNull is false, the constructor
        // never connects the output port; when it is true, the port is connected and then set to
        // null below.
        Plugin p(48000, BlockLength::ofInt(512), 0, c.connectedToNull);
        ASSERT_TRUE(p.ok());
        if (c.connectedToNull)
            p.connectOutput(nullptr);
        Sequence in;
        in.object(0, getAll()).midi(0, bytesOf({0x90, 60, 100}));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p.run(c.frames, in).allocations, 0);
        float peak = 0;
        for (int k = 0; k < 4; ++k)
            peak = std::max(peak, levelOf(p.run(512)).peak);
        EXPECT_GT(peak, audible);
        // Connected again, the answers reach the host.
        p.connectOutput();
        EXPECT_EQ(p.values().size(), numParams);
    }
}

TEST(Lv2HostileDescriptor, ExtensionDataOfAnUnknownOrNoUriIsNull)
{
    // A null URI, an empty one, an unknown one, and the state interface's URI with one character
    // more.
    const char* uris[] = {nullptr, "", "urn:velk:nothing", LV2_STATE__interface "x"};
    for (const char* uri : uris)
    {
        SCOPED_TRACE(uri != nullptr ? uri : "null");
        EXPECT_EQ(descriptor().extension_data(uri), nullptr);
    }
    EXPECT_NE(descriptor().extension_data(LV2_STATE__interface), nullptr);
}

// ---------------------------------------------------------------------------
// Cycles of no length

std::vector<uint8_t> noteOn(uint8_t note, uint8_t channel = 0)
{
    // The channel goes into the status byte's low four bits, so channel 5 gives 0x95, which is
    // channel 6 counting from 1.
    return {(uint8_t)(0x90 | channel), note, 100};
}

Sequence midiAt0(const std::vector<std::vector<uint8_t>>& events)
{
    Sequence s;
    for (const auto& e : events)
        s.midi(0, e);
    return s;
}

// The next cycle sounds as one whose first events are the note-ons that
// waited, lowest note first.
TEST(Lv2HostileInput, NoteOnsOfACycleOfNoLengthSoundFromTheNextCycle)
{
    using Events = std::vector<std::vector<uint8_t>>;
    const auto everyNote = []
    {
        std::vector<uint8_t> notes;
        for (int n = 0; n < 128; ++n)
            notes.push_back((uint8_t)n);
        return notes;
    }();
    Events everyNoteOn;
    for (const uint8_t n : everyNote)
        everyNoteOn.push_back(noteOn(n));
    struct Case
    {
        const char* name;
        std::vector<Events> zeroCycles;
        uint32_t nextFrames;
        std::vector<uint8_t> sounding; // the notes the next cycle starts
    };
    const Case cases[] = {
        {"a note-on", {{noteOn(60)}}, 512, {60}},
        {"a note-on, then a cycle in pieces", {{noteOn(60)}}, 2000, {60}},
        {"a note-on on channel 6", {{noteOn(60, 5)}}, 512, {60}},
        {"a note-off, then a note-on", {{{0x80, 60, 0}, noteOn(60)}}, 512, {60}},
        {"a note-on, then its note-off on another channel", {{noteOn(60), {0x83, 60, 0}}}, 512, {}},
        {"a note-on, then a note-on of velocity 0", {{noteOn(60), {0x90, 60, 0}}}, 512, {}},
        {"note-ons, then all notes off", {{noteOn(60), noteOn(64), {0xB0, 123, 0}}}, 512, {}},
        {"a note-on, then all sound off", {{noteOn(60), {0xB4, 120, 0}}}, 512, {}},
        {"all notes off, then a note-on", {{noteOn(64), {0xB0, 123, 0}, noteOn(60)}}, 512, {60}},
        {"a note-on, and its note-off in the next cycle of no length",
         {{noteOn(60)}, {{0x80, 60, 0}}},
         512,
         {}},
        {"note-ons in two cycles of no length", {{noteOn(72)}, {noteOn(60)}}, 512, {60, 72}},
        {"every note-on", {everyNoteOn}, 512, everyNote},
        {"nothing", {{}}, 512, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The reference instance, fed the expected note-ons at frame 0 of its next cycle, gives
        // the exact samples the waiting notes must produce.
        Plugin p(48000, BlockLength::ofInt(512)), reference(48000, BlockLength::ofInt(512));
        p.run(512);
        reference.run(512);
        for (const auto& events : c.zeroCycles)
        {
            Sequence in = midiAt0(events);
            // Each cycle of no length also carries a Get for all, which is still answered in full.
            in.object(0, getAll());
            const Cycle zero = p.run(0, in);
            EXPECT_EQ(zero.allocations, 0);
            EXPECT_EQ(zero.sets, (int)numParams);
        }
        const Cycle next = p.run(c.nextFrames);
        EXPECT_EQ(next.allocations, 0);
        Sequence started;
        for (const uint8_t n : c.sounding)
            started.midi(0, noteOn(n));
        const Cycle expected = reference.run(c.nextFrames, started);
        // The comparison is sample-exact, so order and timing must match: waiting notes start at
        // frame 0, lowest note first.
        EXPECT_EQ(next.left, expected.left);
        EXPECT_EQ(next.right, expected.right);
        if (!c.sounding.empty())
        {
            EXPECT_GT(levelOf(next).peak, 1e-6f);
        }
        // Once only: after all notes off nothing starts again.
        p.run(512, Sequence().midi(0, bytesOf({0xB0, 123, 0})));
        EXPECT_LT(levelAfter(p, 5.0), 1e-4f);
    }
}

// Note-ons that waited through a cycle of no length start the next cycle
// only when nothing came between: a pause or a new sound drops them, a
// refused state changes nothing.
TEST(Lv2HostileInput, NoteOnsThatWaitedDoNotOutlastAPauseOrANewSound)
{
    const std::string real = changedState();
    ASSERT_FALSE(real.empty());
    const auto restoreWith = [](Plugin& p, const std::function<void(HostState&)>& fill)
    {
        HostState state;
        fill(state);
        return restore(p, state);
    };
    struct Case
    {
        const char* name;
        std::function<void(Plugin&)> between;
        bool sounds;
    };
    const Case cases[] = {
        {"nothing between", [](Plugin&) {}, true},
        {"deactivated and activated again",
         [](Plugin& p)
         {
             descriptor().deactivate(p.instance());
             descriptor().activate(p.instance());
         },
         false},
        {"a state restored",
         [&](Plugin& p) {
             EXPECT_EQ(restoreWith(p, [&real](HostState& h) { h.setString(stateKey, real); }),
                       LV2_STATE_SUCCESS);
         },
         false},
        {"a program restored",
         [&](Plugin& p)
         {
             const int32_t index = 5;
             EXPECT_EQ(restoreWith(p, [&index](HostState& h)
                                   { h.set(programKey, LV2_ATOM__Int, &index, sizeof index); }),
                       LV2_STATE_SUCCESS);
         },
         false},
        {"a damaged state refused",
         [&](Plugin& p) {
             EXPECT_EQ(restoreWith(p, [](HostState& h) { h.setString(stateKey, "3.AA=A"); }),
                       LV2_STATE_ERR_UNKNOWN);
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512));
        p.run(512);
        // A note-on in a cycle of no length waits for the next cycle.
        p.run(0, midiAt0({noteOn(60)}));
        c.between(p);
        float peak = 0;
        for (int k = 0; k < 8; ++k)
            peak = std::max(peak, levelOf(p.run(512)).peak);
        if (c.sounds)
        {
            EXPECT_GT(peak, audible);
        }
        else
        {
            // A dropped note must produce no sample at all, not just a quiet one.
            EXPECT_EQ(peak, 0.0f);
        }
        // Silences the instance before it is destroyed.
        p.run(512, Sequence().midi(0, bytesOf({0xB0, 123, 0})));
    }
}

// ---------------------------------------------------------------------------
// A sequence that claims more than its buffer

// A buffer of `size` bytes whose end is the end of readable memory: a read
// past it faults in every build.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size)
    {
        const auto page = (size_t)sysconf(_SC_PAGESIZE);
        // The mapping is the size rounded up to whole pages, plus one guard page. With 4096-byte
        // pages and a size of 5000, that gives 8192 + 4096 = 12288 bytes.
        mapped = (size + page - 1) / page * page + page;
        void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            std::abort();
        base = static_cast<uint8_t*>(m);
        // The last page loses all access, so any read into it faults.
        mprotect(base + mapped - page, page, PROT_NONE);
        // Data ends exactly where the guard page begins; in the example above it starts at offset
        // 3192.
        data = base + mapped - page - size;
    }
    ~GuardedBuffer() { munmap(base, mapped); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data = nullptr;

private:
    uint8_t* base = nullptr;
    size_t mapped = 0;
};

TEST(Lv2HostileInput, ASequenceIsReadNoFurtherThanTheDeclaredSize)
{
    struct Case
    {
        const char* name;
        // The sequenceSize option and the guarded buffer get the same size, so the host's promise
        // matches the memory.
        uint32_t declared; // the host's sequence buffers, and this one's size
        uint32_t claimed;  // the atom's size
    };
    // Atom sizes leave out the 8-byte header, so declared - 8 would be exact, and each case claims
    // more than that.
    const Case cases[] = {
        {"a byte more than the buffer", 16384, 16384 - 8 + 1},
        {"an event more", 16384, 16384 - 8 + 24},
        {"4 GiB", 16384, UINT32_MAX},
        {"a buffer smaller than the plug-in's copy", 4096, 1 << 20},
        {"a buffer larger than the plug-in's copy", 16 + 24 * 87381, UINT32_MAX - 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512), (int32_t)c.declared);
        ASSERT_TRUE(p.ok());
        // A note, then controllers to the buffer's last byte.
        Sequence in;
        in.midi(0, noteOn(60));
        // The note-on ends at 40 and each padded 3-byte controller adds 24, so 16384 = 16 + 24
        // times 682 is filled exactly.
        while (in.bytes.size() + 24 <= c.declared)
            in.midi(1, bytesOf({0xB0, 1, 0}));
        ASSERT_EQ(in.bytes.size(), c.declared);
        GuardedBuffer buffer(c.declared);
        std::memcpy(buffer.data, in.bytes.data(), in.bytes.size());
        // Overwrites the atom's size word with the claimed size, leaving the events in place.
        std::memcpy(buffer.data, &c.claimed, sizeof c.claimed);
        const Cycle cycle = p.runWith(512, buffer.data);
        EXPECT_EQ(cycle.allocations, 0);
        // The note-on comes first in the buffer, so it must still sound.
        EXPECT_GT(levelOf(cycle).peak, audible);
        p.runWith(2000, buffer.data); // in pieces
        EXPECT_GT(playNote(p, 512, 4), audible);
    }
}
// ---------------------------------------------------------------------------
// A state string shorter than the size its host reports

// A host that hands over `data` under the state key as a string and reports
// `reported` bytes for it.
struct ReportedString
{
    // The string's bytes, ending with their zero at the guard page.
    const uint8_t* data = nullptr;
    size_t reported = 0;

    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                                uint32_t* flags)
    {
        const auto& self = *static_cast<const ReportedString*>(h);
        // Any key but the state key is reported as missing.
        if (key != id(stateKey.c_str()))
            return nullptr;
        *size = self.reported;
        *type = id(LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self.data;
    }
};

// The string and its zero end at the end of readable memory: nothing past the
// zero is read, whatever the host reports.
TEST(Lv2HostileState, AStringIsReadNoFurtherThanItsZero)
{
    const Target t = target();
    ASSERT_NE(t.property, 0u);
    const std::string real = changedState();
    ASSERT_FALSE(real.empty());
    struct Case
    {
        const char* name;
        std::string text;
        size_t more; // reported past the zero
        LV2_State_Status expected;
    };
    const Case cases[] = {
        {"a real state and a byte", real, 1, LV2_STATE_SUCCESS},
        {"a real state and a page", real, 4096, LV2_STATE_SUCCESS},
        {"a real state and most of memory", real, SIZE_MAX / 2, LV2_STATE_SUCCESS},
        {"a damaged string and a page", "3.AA=A", 4096, LV2_STATE_ERR_UNKNOWN},
        {"an empty string and a page", "", 4096, LV2_STATE_ERR_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plugin p(48000, BlockLength::ofInt(512));
        const auto before = p.values();
        GuardedBuffer buffer(c.text.size() + 1);
        std::memcpy(buffer.data, c.text.c_str(), c.text.size() + 1);
        // The reported size is the string, its zero and `more` bytes beyond them, even though
        // nothing readable lies past the zero.
        ReportedString host{buffer.data, c.text.size() + 1 + c.more};
        const LV2_Feature* none[] = {nullptr};
        EXPECT_EQ(stateInterface().restore(p.instance(), &ReportedString::retrieve, &host, 0, none),
                  c.expected);
        const auto after = p.values();
        if (c.expected == LV2_STATE_SUCCESS)
        {
            // A real state must load in full, however large the reported size, while a damaged or
            // empty one changes nothing.
            EXPECT_EQ(after.at(t.property), t.changed);
        }
        else
        {
            EXPECT_EQ(after, before);
        }
        EXPECT_GT(playNote(p, 512, 8), audible);
    }
}
} // namespace
