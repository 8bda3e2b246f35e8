// The LV2 entry point: the framework's wrapper, with what it leaves out. This
// descriptor forwards every call to the wrapper's and, around them:
//  - brings the host's rate and block length within the supported range
//    before the wrapper prepares an instance (Lv2HostNumbers);
//  - holds one lock around the wrapper's instantiate and cleanup, whose
//    start-up and shut-down of the framework are not safe to run at once;
//  - checks each cycle's input sequence and hands the wrapper a checked copy
//    (Lv2Input), so that nothing the wrapper reads lies outside the host's
//    data and its MIDI buffer never grows;
//  - runs a cycle longer than the block length in pieces of it, whose buffers
//    the wrapper sized at instantiation, and keeps the wrapper's run from
//    growing its buffers (Lv2Framework);
//  - gives the wrapper an output buffer of its own while the host's output
//    port is unconnected, where the wrapper's run would write through null;
//  - has the processor announce its values (which the wrapper sends as
//    patch:Set on its next run) after instantiation and for a cycle's
//    patch:Get messages, each row at most once a cycle: the wrapper sends a
//    value only when it changes, so a host would otherwise see none (after a
//    state restore the processor's first block announces them);
//  - reads and checks a restored state itself before the framework decodes
//    it (StateStringCheck), reports a store that failed, and keeps what
//    the framework throws while it saves or restores from the host;
//  - drops the note-ons that waited through cycles of no length when the
//    instance is deactivated or takes a new state, and answers a null
//    extension URI, which the framework would compare.
// The framework's descriptor is compiled under another name (Lv2Framework);
// its handle is the one hosts keep, so its state, UI and instance access work
// unchanged.
#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "plugin/Lv2Framework.h"
#include "plugin/Lv2HostNumbers.h"
#include "plugin/Lv2Input.h"
#include "presets/StateStringCheck.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
static_assert(Velk::numParams <= Velk::Lv2::maxRows);
// A piece's releases and waiting note-ons always fit its copy.
static_assert(Velk::Lv2::mostAlwaysKept <= VelkProcessor::maxEventsPerBlock &&
              Velk::Lv2::alwaysKeptBytes + sizeof(LV2_Atom_Sequence) <= Velk::Lv2::smallestSequenceSize);

struct Instance
{
    VelkProcessor* processor = nullptr;
    uint32_t inputPort = 0, outputPort = 0;
    uint32_t maxBlock = 0;
    std::array<LV2_URID, Velk::numParams> rows{};
    Velk::Lv2::Urids urids;
    // The wrapper's input port stays connected to this copy.
    Velk::Lv2::InputCopy input;
    // The wrapper's output while a cycle runs in pieces, or while the host's
    // port is unconnected.
    std::vector<uint64_t> output;
    // The host's ports.
    const LV2_Atom_Sequence* hostInput = nullptr;
    LV2_Atom_Sequence* hostOutput = nullptr;
    std::vector<float*> audio;
    // The wrapper's state keys and the value types it writes under them.
    LV2_URID stateKey = 0, programKey = 0, stringType = 0, intType = 0;
};

// Instances by the framework's handle, in fixed slots that the audio thread
// scans without locks or allocation; only instantiate and cleanup change
// them, under lifeLock. A host that makes more instances than slots is
// refused the rest.
constexpr size_t numSlots = 1024;
std::array<std::atomic<LV2_Handle>, numSlots> handles{};
std::array<Instance*, numSlots> states{};
std::atomic<size_t> slotsInUse{0}; // one past the highest slot ever filled
std::mutex lifeLock;

Instance* find(LV2_Handle handle)
{
    const size_t n = slotsInUse.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i)
        if (handles[i].load(std::memory_order_acquire) == handle)
            return states[i];
    return nullptr;
}

const LV2_Descriptor& framework()
{
    return *velkFrameworkLv2Descriptor(0);
}

// Where the wrapper writes its output: the host's port, or ours while that is
// unconnected (the wrapper writes at every run, wherever it points).
LV2_Atom_Sequence* outputFor(Instance& in)
{
    if (in.hostOutput != nullptr)
        return in.hostOutput;
    auto* own = reinterpret_cast<LV2_Atom_Sequence*>(in.output.data());
    own->atom = {(uint32_t)(in.output.size() * sizeof(uint64_t)), 0};
    return own;
}

std::unique_ptr<Instance> describe(VelkProcessor& processor, const Velk::Lv2::HostNumbers& numbers)
{
    auto in = std::make_unique<Instance>();
    const auto& map = *numbers.map;
    in->processor = &processor;
    const auto numAudio =
        (uint32_t)(processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
    in->inputPort = numAudio;
    in->outputPort = numAudio + 1;
    in->audio.assign(numAudio, nullptr);
    in->maxBlock = (uint32_t)numbers.maxBlock;
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& id = Velk::paramDef(row).id;
        in->rows[(size_t)row] = map.map(map.handle, (juce::String(JucePlugin_LV2URI) + ":" + id).toRawUTF8());
    }
    in->urids.map(map, JucePlugin_LV2URI);
    in->stateKey = map.map(map.handle, JucePlugin_LV2URI ":StateString");
    in->programKey = map.map(map.handle, JucePlugin_LV2URI ":Program");
    in->stringType = map.map(map.handle, LV2_ATOM__String);
    in->intType = map.map(map.handle, LV2_ATOM__Int);
    in->urids.rows = in->rows.data();
    in->urids.numRows = Velk::numParams;
    // No more MIDI a piece than the processor takes in a block, so that its
    // cap never meets a release.
    in->input.allocate(numbers.sequenceSize, VelkProcessor::maxEventsPerBlock, numbers.declaredSequenceSize);
    in->output.assign(numbers.sequenceSize / sizeof(uint64_t), 0);
    return in;
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    const std::lock_guard<std::mutex> lock(lifeLock);
    size_t slot = 0;
    while (slot < numSlots && handles[slot].load() != nullptr)
        ++slot;
    if (slot == numSlots)
        return nullptr;

    // The host is the boundary: what the framework throws while it prepares
    // (it sizes buffers from the host's numbers) must not reach it.
    LV2_Handle handle = nullptr;
    try
    {
        Velk::Lv2::HostNumbers numbers;
        if (!numbers.read(rate, features))
            return nullptr;
        VelkProcessor::takeNewestOnThisThread();
        handle = Velk::Lv2::instantiate(framework(), descriptor, numbers.rate, bundle, numbers.features());
        VelkProcessor* processor = VelkProcessor::takeNewestOnThisThread();
        if (handle == nullptr || processor == nullptr)
        {
            if (handle != nullptr)
                Velk::Lv2::cleanup(framework(), handle);
            return nullptr;
        }
        auto in = describe(*processor, numbers);
        Velk::Lv2::reserveMidi(handle, in->input.midiBytes());
        framework().connect_port(handle, in->inputPort, in->input.sequence());
        framework().connect_port(handle, in->outputPort, outputFor(*in));
        in->input.fill(nullptr, 0, 0, 0, in->urids, nullptr);
        processor->announceParameters();
        states[slot] = in.release();
        handles[slot].store(handle, std::memory_order_release);
        if (slot + 1 > slotsInUse.load())
            slotsInUse.store(slot + 1, std::memory_order_release);
        return handle;
    }
    catch (const std::exception&)
    {
        if (handle != nullptr)
            Velk::Lv2::cleanup(framework(), handle);
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto* in = find(handle);
    if (in != nullptr)
    {
        if (port == in->inputPort)
        {
            in->hostInput = static_cast<const LV2_Atom_Sequence*>(data);
            return;
        }
        if (port == in->outputPort)
        {
            in->hostOutput = static_cast<LV2_Atom_Sequence*>(data);
            framework().connect_port(handle, port, outputFor(*in));
            return;
        }
        if (port < in->audio.size())
            in->audio[port] = static_cast<float*>(data);
    }
    framework().connect_port(handle, port, data);
}

// Tells the wrapper the values the cycle's patch:Get messages asked for.
void answer(Instance& in, const Velk::Lv2::Requests& requests)
{
    if (requests.none())
        return;
    for (int row = 0; row < Velk::numParams; ++row)
        if (requests[(size_t)row])
            in.processor->announceParameters(row);
}

// Appends the events of one piece's output to the host's, re-timed from the
// piece's start, while they fit in the host's buffer (whose size, as the
// wrapper reads it, includes the atom's header).
void append(const LV2_Atom_Sequence& piece, LV2_Atom_Sequence& host, uint32_t hostSize, uint32_t start)
{
    const auto* body = reinterpret_cast<const uint8_t*>(&piece.body);
    const uint64_t size = piece.atom.size;
    for (uint64_t p = sizeof(LV2_Atom_Sequence_Body); p + sizeof(LV2_Atom_Event) <= size;)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + p);
        const uint64_t length = sizeof(LV2_Atom_Event) + uint64_t{event->body.size};
        const uint64_t room = (length + 7) & ~uint64_t{7};
        if (p + length > size || sizeof(LV2_Atom) + host.atom.size + room > hostSize)
            return;
        auto* out = reinterpret_cast<uint8_t*>(&host.body) + host.atom.size;
        std::memcpy(out, event, (size_t)length);
        reinterpret_cast<LV2_Atom_Event*>(out)->time.frames = event->time.frames + start;
        host.atom.size += (uint32_t)room;
        p += room;
    }
}

// A cycle longer than the block length, in pieces of it: the wrapper's audio
// and MIDI buffers were sized for one piece.
void runInPieces(LV2_Handle handle, Instance& in, uint32_t frames)
{
    auto* pieceOutput = reinterpret_cast<LV2_Atom_Sequence*>(in.output.data());
    const auto pieceSize = (uint32_t)(in.output.size() * sizeof(uint64_t));
    const uint32_t hostSize = in.hostOutput != nullptr ? in.hostOutput->atom.size : 0;
    const bool toHost = hostSize >= sizeof(LV2_Atom_Sequence);
    if (toHost)
    {
        in.hostOutput->atom.type = in.urids.sequence;
        in.hostOutput->atom.size = sizeof(LV2_Atom_Sequence_Body);
        in.hostOutput->body = {0, 0};
    }
    framework().connect_port(handle, in.outputPort, pieceOutput);
    uint64_t from = 0;
    Velk::Lv2::Requests answered;
    for (uint32_t start = 0; start < frames; start += in.maxBlock)
    {
        const uint32_t length = std::min(in.maxBlock, frames - start);
        Velk::Lv2::Requests requests;
        from = in.input.fill(in.hostInput, frames, start, length, in.urids, &requests, from);
        requests &= ~answered;
        answer(in, requests);
        answered |= requests;
        for (uint32_t port = 0; port < in.audio.size(); ++port)
            if (in.audio[port] != nullptr)
                framework().connect_port(handle, port, in.audio[port] + start);
        pieceOutput->atom = {pieceSize, 0};
        Velk::Lv2::setLength(handle, length);
        framework().run(handle, length);
        if (toHost)
            append(*pieceOutput, *in.hostOutput, hostSize, start);
    }
    for (uint32_t port = 0; port < in.audio.size(); ++port)
        framework().connect_port(handle, port, in.audio[port]);
    framework().connect_port(handle, in.outputPort, outputFor(in));
}

void run(LV2_Handle handle, uint32_t frames)
{
    auto* in = find(handle);
    if (in == nullptr)
        return;
    if (frames > in->maxBlock)
    {
        runInPieces(handle, *in, frames);
        return;
    }
    Velk::Lv2::Requests requests;
    in->input.fill(in->hostInput, frames, 0, frames, in->urids, &requests);
    answer(*in, requests);
    if (in->hostOutput == nullptr)
        framework().connect_port(handle, in->outputPort, outputFor(*in));
    Velk::Lv2::setLength(handle, frames);
    framework().run(handle, frames);
}

// Note-ons that waited through cycles of no length do not outlast a pause.
void deactivate(LV2_Handle handle)
{
    if (auto* in = find(handle))
        in->input.dropWaiting();
    framework().deactivate(handle);
}

void cleanup(LV2_Handle handle)
{
    const std::lock_guard<std::mutex> lock(lifeLock);
    std::unique_ptr<Instance> state;
    for (size_t i = 0; i < numSlots; ++i)
        if (handles[i].load() == handle)
        {
            handles[i].store(nullptr, std::memory_order_release);
            state.reset(states[i]);
            states[i] = nullptr;
            break;
        }
    Velk::Lv2::cleanup(framework(), handle);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*>(framework().extension_data(LV2_STATE__interface));
}

// The host's store function, seen through ours: the wrapper ignores what it
// returns.
struct SeenStore
{
    LV2_State_Store_Function store;
    LV2_State_Handle handle;
    LV2_State_Status status = LV2_STATE_SUCCESS;

    static LV2_State_Status forward(LV2_State_Handle self, uint32_t key, const void* value, size_t size,
                                    uint32_t type, uint32_t flags)
    {
        auto& s = *static_cast<SeenStore*>(self);
        const auto status = s.store(s.handle, key, value, size, type, flags);
        if (status != LV2_STATE_SUCCESS && s.status == LV2_STATE_SUCCESS)
            s.status = status;
        return status;
    }
};

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t flags, const LV2_Feature* const* features)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    try
    {
        SeenStore seen{store, state};
        const auto status = frameworkState()->save(handle, &SeenStore::forward, &seen, flags, features);
        return seen.status != LV2_STATE_SUCCESS ? seen.status : status;
    }
    catch (const std::exception&)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// The wrapper's restore, read and checked here so that nothing the host hands
// over reaches the framework's decoding unchecked: a program preset's index,
// else the state string under the wrapper's key.
LV2_State_Status restoreChecked(Instance& in, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state)
{
    size_t size = 0;
    uint32_t type = 0, valueFlags = 0;
    const void* program = retrieve(state, in.programKey, &size, &type, &valueFlags);
    if (program != nullptr && type == in.intType && size == sizeof(int32_t))
    {
        int32_t index = 0;
        std::memcpy(&index, program, sizeof index);
        if (index < 0 || index >= in.processor->getNumPrograms())
            return LV2_STATE_ERR_UNKNOWN;
        in.processor->setCurrentProgram(index);
        in.input.dropWaiting();
        return LV2_STATE_SUCCESS;
    }

    size = 0;
    type = 0;
    const void* data = retrieve(state, in.stateKey, &size, &type, &valueFlags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != in.stringType)
        return LV2_STATE_ERR_BAD_TYPE;
    juce::MemoryBlock block;
    if (!Velk::decodeStateString(static_cast<const char*>(data), size, block) ||
        !in.processor->restoreState(block.getData(), (int)block.getSize()))
        return LV2_STATE_ERR_UNKNOWN;
    in.input.dropWaiting();
    return LV2_STATE_SUCCESS;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         uint32_t, const LV2_Feature* const*)
{
    auto* in = find(handle);
    if (in == nullptr || retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    try
    {
        return restoreChecked(*in, retrieve, state);
    }
    catch (const std::exception&)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri)
{
    // The framework compares the URI unchecked.
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0 && frameworkState() != nullptr)
    {
        static const LV2_State_Interface state{save, restore};
        return &state;
    }
    return framework().extension_data(uri);
}
} // namespace

// LV2_SYMBOL_EXPORT gives it C linkage and default visibility.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0 || velkFrameworkLv2Descriptor(0) == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor{
        framework().URI, instantiate, connectPort,  framework().activate, run,
        deactivate,      cleanup,     extensionData};
    return &descriptor;
}
