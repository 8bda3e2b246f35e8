// A hostile VST3 host: loads the module, makes the component and the
// controller through its factory, connects them and drives them with
// streams, process data, events and parameter changes filled by hand in
// buffers of exactly the size they claim, so that a sanitizer sees any read
// or write past them. Damaged states must be refused with nothing changed,
// odd block lengths rendered or refused, bad indices and text answered with
// an error, and a note must still sound. Only the SDK's headers are used.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <dlfcn.h>

// The SDK's interfaces are released, never deleted through: they have no
// virtual destructor, by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg
{
namespace Vst
{
// Defines the interface ids that the tests name through `iid`. Only the SDK's headers are used, so
// without these definitions every `Interface::iid` below would have no storage to link against.
// The two sources included above supply the ids of FUnknown, IBStream and the factory.
DEF_CLASS_IID(IComponent)
DEF_CLASS_IID(IAudioProcessor)
DEF_CLASS_IID(IEditController)
DEF_CLASS_IID(IConnectionPoint)
DEF_CLASS_IID(IMidiMapping)
DEF_CLASS_IID(IEventList)
DEF_CLASS_IID(IParamValueQueue)
DEF_CLASS_IID(IParameterChanges)
DEF_CLASS_IID(IMessage)
DEF_CLASS_IID(IAttributeList)
DEF_CLASS_IID(ChannelContext::IInfoListener)
DEF_CLASS_IID(IHostApplication)
} // namespace Vst
} // namespace Steinberg

namespace
{
using namespace Steinberg;

// The largest block that each Instance is prepared for. Tests that go beyond it check that longer
// blocks are cut into pieces of at most this length.
constexpr int32 maxBlock = 512;
// The sample rate that `prepare` uses by default, and that `peakAfter` uses to turn seconds into a
// count of blocks.
constexpr double rate = 48000.0;
// The framework's trailer: "JUCEPrivateData" and, before it, its size.
constexpr size_t idSize = 15, tailSize = idSize + 8;

// Interfaces whose objects live on the test's stack: counting is moot.
#define VELK_TEST_UNKNOWN(Interface)                                                                         \
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override                                 \
    {                                                                                                        \
        if (FUnknownPrivate::iidEqual(asked, FUnknown::iid) ||                                               \
            FUnknownPrivate::iidEqual(asked, Interface::iid))                                                \
        {                                                                                                    \
            *obj = this;                                                                                     \
            return kResultOk;                                                                                \
        }                                                                                                    \
        *obj = nullptr;                                                                                      \
        return kNoInterface;                                                                                 \
    }                                                                                                        \
    uint32 PLUGIN_API addRef() override                                                                      \
    {                                                                                                        \
        return 1;                                                                                            \
    }                                                                                                        \
    uint32 PLUGIN_API release() override                                                                     \
    {                                                                                                        \
        return 1;                                                                                            \
    }

// An in-memory stream for getState and setState. Writes append and move the position to the end;
// reads copy at most what is left after the position. It also offers ISizeableStream, so the
// plug-in can ask for the whole length before reading.
class Stream final : public IBStream, public ISizeableStream
{
public:
    // Empty, for getState to fill through `write`.
    Stream() = default;
    // Holds the given bytes with the position at 0, ready for setState to read them from the
    // start.
    explicit Stream(std::vector<uint8_t> data) : bytes(std::move(data)) {}

    // Each base is cast separately because the two interfaces sit at different addresses inside
    // the object. A refused id leaves `*obj` null, which is how the return value is chosen.
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        *obj = nullptr;
        // FUnknown is answered with the IBStream base, so both ids lead to the same interface
        // pointer.
        if (FUnknownPrivate::iidEqual(asked, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(asked, IBStream::iid))
            *obj = static_cast<IBStream*>(this);
        else if (FUnknownPrivate::iidEqual(asked, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*>(this);
        // Set exactly when one of the three ids matched.
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    // The counts stay at 1 because the stream lives on the test's stack and outlives every call. A
    // release from the plug-in therefore never deletes it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Reads never fail. Running out of data shows only as a smaller count in `got`, and at the end
    // that count is 0.
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override
    {
        // The request is clamped to what remains. For example, with 10 bytes held and the position
        // at 8, a request for 5 copies 2; a negative request copies nothing.
        const auto count = (size_t)std::clamp<int64>(n, 0, (int64)(bytes.size() - at));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + at, count);
        // Advances by the bytes actually copied, so a short read leaves the position at the end.
        at += count;
        if (got != nullptr)
            *got = (int32)count;
        return kResultTrue;
    }
    // Appends all `n` bytes wherever the position was before. The position then moves to the new
    // end, so a write after a seek still lands at the end.
    tresult PLUGIN_API write(void* buffer, int32 n, int32* written) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        // Keeps `tell` in step with what has been written so far.
        at = bytes.size();
        if (written != nullptr)
            *written = n;
        return kResultTrue;
    }
    // The base is the start for kIBSeekSet, the position for kIBSeekCur, and the end for any other
    // mode. Targets outside 0 to size are refused and leave the position unchanged. For example,
    // with 20 bytes held and the position at 5, seek(-10, kIBSeekCur) gives -5 and is refused.
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64)at : (int64)bytes.size();
        // The end itself is an allowed target, so seeking to the end and reading gives 0 bytes
        // rather than an error.
        if (base + pos < 0 || base + pos > (int64)bytes.size())
            return kResultFalse;
        // Only a seek that succeeds moves the position.
        at = (size_t)(base + pos);
        if (result != nullptr)
            *result = (int64)at;
        return kResultTrue;
    }
    // Reports the shared position that `read`, `write` and `seek` keep.
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = (int64)at;
        return kResultTrue;
    }
    // The whole length of the data, whatever the position.
    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        size = (int64)bytes.size();
        return kResultTrue;
    }
    // The stream cannot be pre-sized; it grows only through `write`.
    tresult PLUGIN_API setStreamSize(int64) override { return kResultFalse; }

    // Public, so tests can take what getState wrote or build a stream from a state.
    std::vector<uint8_t> bytes;

private:
    // The one position shared by `read`, `write`, `seek` and `tell`.
    size_t at = 0;
};

// A stream over real data that lies about what it reads.
class LyingStream final : public IBStream
{
public:
    // Four ways to lie. Only `trickle` ignores the real data; the others read it and then
    // misreport or refuse.
    enum class Lie
    {
        more,     // claims more bytes than it was asked for
        negative, // claims a negative count
        noSeek,   // cannot go to its start
        trickle   // junk, one byte a read
    };

    // The inner Stream holds an unaltered state, so each refusal can only come from the lie
    // itself.
    LyingStream(std::vector<uint8_t> data, Lie how) : inner(std::move(data)), lie(how) {}

    // The macro offers only FUnknown and IBStream, with fixed counts. The plug-in cannot ask this
    // stream for its size.
    VELK_TEST_UNKNOWN(IBStream)
    tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override
    {
        // Trickle ignores the data and hands back a single 'x' per call, so a reader that waits
        // for more keeps asking.
        if (lie == Lie::trickle)
        {
            if (n > 0)
                *static_cast<uint8_t*>(buffer) = 'x';
            *got = n > 0 ? 1 : 0;
            // Succeeds for the first 19,999 calls and fails from the 20,000th on, so a reader that
            // loops until failure still ends.
            return ++reads < 20000 ? kResultTrue : kResultFalse;
        }
        // Reads the real bytes first, then overwrites the count. `more` claims n+1 when at most n
        // were copied, `negative` claims -1, and `noSeek` keeps the true count.
        const auto result = inner.read(buffer, n, got);
        *got = lie == Lie::more ? n + 1 : lie == Lie::negative ? -1 : *got;
        return result;
    }
    // Only setState is driven through this stream, so nothing may be written to it.
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    // With noSeek, every seek is refused, including one back to the start. Other lies pass seeks
    // through.
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        return lie == Lie::noSeek ? kResultFalse : inner.seek(pos, mode, result);
    }
    // The position is reported truthfully in every case.
    tresult PLUGIN_API tell(int64* pos) override { return inner.tell(pos); }

private:
    // Holds the real bytes and the position for the lies that read.
    Stream inner;
    Lie lie;
    // Counts trickle reads toward the 20,000 limit.
    int reads = 0;
};

// The events for one block, held by the host. The plug-in can only read them; `addEvent` is
// refused because no output events are collected.
class Events final : public Vst::IEventList
{
public:
    VELK_TEST_UNKNOWN(Vst::IEventList)
    int32 PLUGIN_API getEventCount() override { return (int32)list.size(); }
    // An index outside the list is answered with kResultFalse and leaves `e` as it was.
    tresult PLUGIN_API getEvent(int32 i, Vst::Event& e) override
    {
        if (i < 0 || i >= (int32)list.size())
            return kResultFalse;
        // A copy, so the plug-in cannot change the test's list.
        e = list[(size_t)i];
        return kResultOk;
    }
    // Refused, so any event the plug-in tries to hand back is dropped.
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }

    // Builds a note-on or note-off on channel 0 at sample `offset` and appends it. Note id -1
    // means no id. Velocity defaults to full, and a note-on with velocity 0 can be made on
    // purpose.
    void note(bool on, int16 pitch, int32 offset, float velocity = 1.0f)
    {
        // Zero-initialised, so bus index, flags and the other union members start at 0.
        Vst::Event e{};
        e.sampleOffset = offset;
        if (on)
        {
            e.type = Vst::Event::kNoteOnEvent;
            // Fields in SDK order: channel, pitch, tuning, velocity, length, note id.
            e.noteOn = {0, pitch, 0.0f, velocity, 0, -1};
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            // Fields in SDK order: channel, pitch, velocity, note id, tuning.
            e.noteOff = {0, pitch, velocity, -1, 0.0f};
        }
        // Events keep the order they were added in, not the order of their offsets. Floods can
        // therefore put many events at the same or at earlier offsets.
        list.push_back(e);
    }

    // Public, so tests can push raw events such as SysEx or poly pressure directly.
    std::vector<Vst::Event> list;
};

// The points of one parameter within a block, read-only for the plug-in; `addPoint` is refused.
class Queue final : public Vst::IParamValueQueue
{
public:
    VELK_TEST_UNKNOWN(Vst::IParamValueQueue)
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32)points.size(); }
    // An out-of-range index returns kResultFalse and leaves `offset` and `value` untouched.
    tresult PLUGIN_API getPoint(int32 i, int32& offset, Vst::ParamValue& value) override
    {
        if (i < 0 || i >= (int32)points.size())
            return kResultFalse;
        offset = points[(size_t)i].first;
        value = points[(size_t)i].second;
        return kResultTrue;
    }
    // Refused, so the plug-in cannot add points to a host's queue.
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    // 0 until a test sets it. It may also be a controller parameter's id taken from IMidiMapping.
    Vst::ParamID id = 0;
    // Points are handed out in the order they were pushed, with no check on their offsets or
    // values; NaN and infinity pass through unchanged.
    std::vector<std::pair<int32, double>> points;
};

// The parameter changes of one block, as a list of queues.
class Changes final : public Vst::IParameterChanges
{
public:
    VELK_TEST_UNKNOWN(Vst::IParameterChanges)
    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }
    // An index outside the list gives null rather than an error code, as the interface returns a
    // pointer.
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        return i >= 0 && i < (int32)queues.size() ? &queues[(size_t)i] : nullptr;
    }
    // Refused with null, so the plug-in cannot report changes back to the host.
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override
    {
        return nullptr;
    }

    // Adds a new queue on every call, even for an id that already has one. One block can therefore
    // carry several queues for the same parameter, as the NaN test does.
    void set(Vst::ParamID id, int32 offset, double value)
    {
        queues.emplace_back();
        queues.back().id = id;
        queues.back().points.push_back({offset, value});
    }

    // A vector of Queue values, so `getParameterData` returns addresses into it. Adding queues
    // while the plug-in holds such an address would move them.
    std::vector<Queue> queues;
};

// Answers one integer under `key` and one endless text under `textKey`; every other getter and
// every setter refuses.
class Attributes final : public Vst::IAttributeList
{
public:
    VELK_TEST_UNKNOWN(Vst::IAttributeList)
    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    // Answers only when the asked id matches `key` exactly. Otherwise `v` is left as it was.
    tresult PLUGIN_API getInt(AttrID id, int64& v) override
    {
        if (std::strcmp(id, key.c_str()) != 0)
            return kResultFalse;
        v = value;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    // Fills all the room it is given, with no end to the text.
    tresult PLUGIN_API getString(AttrID id, Vst::TChar* text, uint32 sizeInBytes) override
    {
        // Any other id is refused without touching `text`.
        if (std::strcmp(id, textKey.c_str()) != 0)
            return kResultFalse;
        // The count is in TChar units. For example, a String128 of 256 bytes gets 128 'A's and no
        // terminating zero.
        std::fill(text, text + sizeInBytes / sizeof(Vst::TChar), (Vst::TChar)'A');
        return kResultTrue;
    }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

    // `key` is matched by getInt and `textKey` by getString; both are set per test.
    std::string key, textKey;
    // The integer that `getInt` hands out under `key`.
    int64 value = 0;
};

// A message on the test's stack, with its id and attribute list assigned directly. `setMessageID`
// does nothing, so the plug-in cannot change what the test sent.
class Message final : public Vst::IMessage
{
public:
    VELK_TEST_UNKNOWN(Vst::IMessage)
    FIDString PLUGIN_API getMessageID() override { return id; }
    void PLUGIN_API setMessageID(FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

    // May stay null, to send a message with no id at all.
    FIDString id = nullptr;
    // May stay null, to send a message with no attributes at all.
    Vst::IAttributeList* attributes = nullptr;
};

// The messages a host makes for the plug-in, which counts them.
class HostMessage final : public Vst::IMessage, public Vst::IAttributeList
{
public:
    // Only FUnknown and IMessage are offered. The attribute list is reached only through
    // `getAttributes`.
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        *obj = FUnknownPrivate::iidEqual(asked, FUnknown::iid) ||
                       FUnknownPrivate::iidEqual(asked, Vst::IMessage::iid)
                   ? static_cast<Vst::IMessage*>(this)
                   : nullptr;
        if (*obj == nullptr)
            return kNoInterface;
        // A successful query takes a reference, as it does for a heap object, unlike the stack
        // objects above.
        addRef();
        return kResultOk;
    }
    // Counts are atomic because messages may be made and released on different threads.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override
    {
        // The last release deletes the object. After that, `left` is the only value it can return.
        const auto left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id becomes an empty id. Because the id is kept as a copy, `getMessageID` does not
    // depend on the caller's string living on.
    void PLUGIN_API setMessageID(FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // The message is its own attribute list, so attributes live and die with it.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    // Stores by key, copying the key. A second set of the same key overwrites the first.
    tresult PLUGIN_API setInt(AttrID key, int64 value) override
    {
        ints[key] = value;
        return kResultTrue;
    }
    // Unknown keys are refused and leave `value` as it was.
    tresult PLUGIN_API getInt(AttrID key, int64& value) override
    {
        const auto found = ints.find(key);
        if (found == ints.end())
            return kResultFalse;
        value = found->second;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    // The destructor is private, so the object can only go through `release`.
    ~HostMessage() = default;

    // Starts at 1: the reference handed to whoever asked `Host::createInstance` for it.
    std::atomic<uint32> refs{1};
    std::string id;
    // Only integers are kept; every other kind of attribute is refused.
    std::map<std::string, int64> ints;
};

// The host context given to `initialize`. It names itself and makes only messages.
class Host final : public Vst::IHostApplication
{
public:
    VELK_TEST_UNKNOWN(Vst::IHostApplication)
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        // Copies eight characters, including the terminating zero, into the String128. Each char
        // is widened to a TChar.
        const char text[] = "Hostile";
        std::copy(text, text + sizeof(text), name);
        return kResultTrue;
    }
    // Only the IMessage class id makes anything; the interface id argument is not looked at. The
    // new message's single reference belongs to the caller.
    tresult PLUGIN_API createInstance(TUID cid, TUID, void** obj) override
    {
        *obj = nullptr;
        if (!FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid))
            return kResultFalse;
        *obj = static_cast<Vst::IMessage*>(new HostMessage);
        return kResultTrue;
    }
};

// A host's go-between for the component and the controller: it passes
// messages on and answers for nothing else.
class Proxy final : public Vst::IConnectionPoint
{
public:
    // Keeps a reference to its target, so the target's connection point must outlive the proxy.
    explicit Proxy(Vst::IConnectionPoint& to) : target(to) {}

    // The proxies live on a test's stack, next to the instance they stand in for.
    VELK_TEST_UNKNOWN(Vst::IConnectionPoint)
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultTrue; }
    // Passes the message on, and keeps the controller address of any
    // handshake it carries, as a host could read it.
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        // Reads the handshake address into `seen` when the message carries it. With the attribute
        // lists shown here, a missing key leaves `seen` unchanged.
        if (message != nullptr && message->getAttributes() != nullptr)
            message->getAttributes()->getInt("JuceVST3EditController", seen);
        // The target's answer goes back unchanged, so a refusal by the plug-in shows through the
        // proxy.
        return target.notify(message);
    }

    // Stays 0 until a message with the handshake key passes.
    int64 seen = 0;

private:
    Vst::IConnectionPoint& target;
};

// Gives whatever `queryInterface` hands back, or null on refusal. The tests release each pointer
// they get this way from the plug-in's objects, either in the instance's destructor or right after
// use.
template <typename I> I* as(FUnknown* object)
{
    void* p = nullptr;
    // Only kResultOk counts, so any other success code is treated as a refusal here.
    if (object->queryInterface(I::iid, &p) != kResultOk)
        return nullptr;
    return static_cast<I*>(p);
}

// The outcome of one `process` call: its result and both channels, each exactly as long as the
// block.
struct Rendered
{
    // Starts as a failure, so a Rendered that was never filled does not pass as rendered.
    tresult result = kResultFalse;
    std::vector<float> left, right;

    // Takes the largest absolute sample in [from, min(to, length)) over both channels. The right
    // channel is indexed by the left's length; both always have the same length.
    float peak(size_t from = 0, size_t to = SIZE_MAX) const
    {
        float p = 0.0f;
        for (size_t i = from; i < std::min(to, left.size()); ++i)
            p = std::max({p, std::abs(left[i]), std::abs(right[i])});
        return p;
    }
    // Any NaN or infinity in either channel makes this false.
    bool finite() const
    {
        return std::all_of(left.begin(), left.end(), [](float v) { return std::isfinite(v); }) &&
               std::all_of(right.begin(), right.end(), [](float v) { return std::isfinite(v); });
    }
};

// One instance: the module, its factory, a connected component and controller.
class Instance
{
public:
    // Made for `context`, the test's host by default.
    explicit Instance(bool connectThem = true, FUnknown* context = nullptr)
    {
        // The library is opened once per process, when the first Instance is made. All later
        // instances share it, and it is never closed. ModuleEntry runs once, with the handle,
        // before any factory call.
        static void* module = []
        {
            void* m = dlopen(VELK_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            if (m != nullptr)
                if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m, "ModuleEntry")))
                    entry(m);
            return m;
        }();
        // Without the module, every pointer stays null and `ready()` is false. The destructor then
        // returns at once.
        if (module == nullptr)
            return;
        // A missing entry point leaves `factory` null, with the same outcome as a missing module.
        auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
        factory = get != nullptr ? get() : nullptr;
        if (factory == nullptr)
            return;
        // Walks every class. The audio effect class becomes the component, and the controller
        // class becomes the controller; when several share a category, the last one made wins.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            // Zero-initialised, so a refused `getClassInfo` leaves an empty category that matches
            // neither class.
            PClassInfo info{};
            factory->getClassInfo(i, &info);
            void* made = nullptr;
            if (std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                factory->createInstance(info.cid, Vst::IComponent::iid, &made) == kResultOk)
                component = static_cast<Vst::IComponent*>(made);
            else if (std::strcmp(info.category, kVstComponentControllerClass) == 0 &&
                     factory->createInstance(info.cid, Vst::IEditController::iid, &made) == kResultOk)
                controller = static_cast<Vst::IEditController*>(made);
        }
        // Both halves are needed. Otherwise the instance stays not ready and the destructor skips
        // teardown.
        if (component == nullptr || controller == nullptr)
            return;
        // One host object serves every instance that is not given a context of its own.
        static Host host;
        if (context == nullptr)
            context = &host;
        // Both halves get the same context before any other call. The controller uses it to make
        // its handshake messages, which is why the silent host below can stop them.
        component->initialize(context);
        controller->initialize(context);
        // The processor interface comes from the component; the destructor releases it.
        processor = as<Vst::IAudioProcessor>(component);
        // Activates stereo output bus 0 and event input bus 0, so that `play` has somewhere to
        // write and notes reach the instrument.
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, 1);
        component->activateBus(Vst::kEvent, Vst::kInput, 0, 1);
        // Both connection points are kept even when unconnected, so tests can connect them later,
        // directly or through proxies.
        componentPoint = as<Vst::IConnectionPoint>(component);
        controllerPoint = as<Vst::IConnectionPoint>(controller);
        // Connected both ways, straight. Tests that pass false do the pairing themselves.
        if (connectThem)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
            // Recorded so the destructor disconnects only what was connected here.
            connected = true;
        }
        // Leaves the instance active and processing, with a maximum of 512 samples at 48 kHz.
        prepare(maxBlock);
    }

    // Tears down in the reverse order of setup: stop processing and deactivate, disconnect,
    // release the interfaces taken with `as`, terminate both halves, and finally release them and
    // the factory.
    ~Instance()
    {
        // An instance that never got both halves has nothing to tear down.
        if (component == nullptr || controller == nullptr)
            return;
        processor->setProcessing(0);
        component->setActive(0);
        if (connected)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        // These three come from `as`, which took a reference for each of them.
        for (FUnknown* i : std::initializer_list<FUnknown*>{processor, componentPoint, controllerPoint})
            i->release();
        component->terminate();
        controller->terminate();
        component->release();
        controller->release();
        // Every Instance gets the factory through its own GetPluginFactory call, and releases it
        // here.
        factory->release();
    }

    // Ready once the processor and the controller's connection point were obtained. Together these
    // imply that the module, the factory, the component and the controller were all found.
    bool ready() const { return processor != nullptr && controllerPoint != nullptr; }

    // A processing setup is taken only while the component is inactive. Processing stops and the
    // component is deactivated first, then both are restored, even when the setup was refused; the
    // setup's own result is returned.
    tresult prepare(int32 block, double sampleRate = rate)
    {
        processor->setProcessing(0);
        component->setActive(0);
        // Realtime, 32-bit float samples, and the given maximum block and rate, including the
        // out-of-range values that some tests pass.
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, sampleRate};
        const auto result = processor->setupProcessing(setup);
        component->setActive(1);
        processor->setProcessing(1);
        return result;
    }

    // A block of `n` samples in buffers of exactly that length.
    Rendered play(int32 n, Events* events = nullptr, Changes* changes = nullptr, long* allocations = nullptr,
                  Vst::ProcessContext* context = nullptr)
    {
        // `play` returns this by value, so the buffers the plug-in wrote into are the ones the
        // caller gets.
        Rendered out;
        // A negative `n` gives empty buffers while `numSamples` stays negative, so the plug-in
        // sees the bad length itself. Otherwise each buffer holds exactly `n` samples, so any
        // write past them lands outside the allocation.
        const auto size = (size_t)std::max(n, 0);
        out.left.assign(size, 0.0f);
        out.right.assign(size, 0.0f);
        // The channel pointers are taken after the vectors are sized, because resizing them could
        // move the data.
        float* channels[2] = {out.left.data(), out.right.data()};
        // One stereo bus for the one active output. Its silence flags are left as the SDK's
        // constructor sets them.
        Vst::AudioBusBuffers bus;
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        // No inputs are filled, as the instrument has no audio input bus.
        Vst::ProcessData data;
        data.numSamples = n;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = events;
        data.inputParameterChanges = changes;
        // Null unless a test passes a transport state.
        data.processContext = context;
        {
            // The counting scope covers only the `process` call. Its count is handed out only when
            // the caller asks for it.
            AllocationCounter::Scope heap;
            out.result = processor->process(data);
            if (allocations != nullptr)
                *allocations = heap.count();
        }
        return out;
    }

    // The peak of a block that starts a note, and a release after it.
    float noteSounds(int16 pitch = 60)
    {
        // A fresh note-on and note-off at sample 0 for the given pitch.
        Events on, off;
        on.note(true, pitch, 0);
        off.note(false, pitch, 0);
        // The peak of the first block only, which starts with the note.
        const float peak = play(maxBlock, &on).peak();
        // The release is sent so that a later check does not start with this note still held.
        play(maxBlock, &off);
        return peak;
    }

    // The component's full state, as a host saves it. The result code is not checked here; the
    // test that cares about it checks it itself.
    std::vector<uint8_t> state()
    {
        Stream s;
        component->getState(&s);
        return s.bytes;
    }

    // setState's own result is returned, so tests can tell refusal from acceptance.
    tresult load(const std::vector<uint8_t>& bytes)
    {
        Stream s(bytes);
        return component->setState(&s);
    }

    // The id of the parameter at `index`. The info is zeroed first, so a refused index gives id 0.
    Vst::ParamID parameter(int32 index)
    {
        Vst::ParameterInfo info{};
        controller->getParameterInfo(index, info);
        return info.id;
    }

    // Sets a parameter as a host's automation does, in a block.
    void automate(Vst::ParamID id, double value)
    {
        Changes c;
        c.set(id, 0, value);
        play(maxBlock, nullptr, &c);
    }

    // Each of these is null until the constructor reaches it. The destructor relies on that.
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // True only once both sides are connected straight to each other. Tests that connect by hand
    // later set it themselves.
    bool connected = false;
};

// The line between silence and sound used by every check of the output's peak.
constexpr float audible = 1e-4f;

// ---------------------------------------------------------------------------
// Damaged trailers

std::vector<uint8_t> withSize(std::vector<uint8_t> bytes, uint64_t size)
{
    // Writes `size` least significant byte first into the eight size bytes just before the id. For
    // example, 0x7FFFFFFF becomes FF FF FF 7F 00 00 00 00.
    for (size_t i = 0; i < 8; ++i)
        bytes[bytes.size() - tailSize + i] = (uint8_t)(size >> (8 * i));
    return bytes;
}

// The length of a state's trailer: the zero word, the private data, its
// size and the id.
size_t trailerSize(const std::vector<uint8_t>& state)
{
    // Reads the same eight bytes back in the same byte order.
    uint64_t privateSize = 0;
    for (size_t i = 0; i < 8; ++i)
        privateSize |= (uint64_t)state[state.size() - tailSize + i] << (8 * i);
    // Adds 8 for the zero word before the private data, then the trailer itself. For example, a
    // private size of 30 gives 8 + 30 + 23 = 61 bytes.
    return (size_t)(8 + privateSize + tailSize);
}

// Flips single bits in the last 40 bytes and forges impossible trailer sizes. Each damaged state
// must be refused, leave the previous state byte for byte, and leave the instrument playing. The
// one flip that gives a valid state must be taken.
TEST(Vst3Hostile, DamagedTrailersAreRefusedAndChangeNothing)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    // Row 1's parameter is set to 0.75 and then to 0.25, giving two states that differ. The
    // instance is left holding `previous`.
    const auto id = in.parameter(1);
    in.automate(id, 0.75);
    const auto other = in.state();
    in.automate(id, 0.25);
    const auto previous = in.state();
    // Without a difference, an accepted load could not be told from a refused one.
    ASSERT_NE(other, previous);
    // The state must be long enough for the last 40 bytes to sit behind the instrument's data.
    ASSERT_GT(other.size(), 40u + 60u);
    ASSERT_EQ(0, std::memcmp(other.data() + other.size() - idSize, "JUCEPrivateData", idSize));
    // The private data ends with the bypass value (the framework's marker
    // for false, 3) and no children.
    const size_t marker = other.size() - tailSize - 2;
    // A plain check that the layout is as assumed, before the cases depend on it.
    ASSERT_EQ(3, other[marker]);

    struct Case
    {
        std::string what;
        std::vector<uint8_t> bytes;
        // Flipping bit 0 of the marker turns 3 into 2, which is the bypassed state rather than a
        // damaged one.
        bool bypassed; // a well-formed state: the same, bypassed
    };
    std::vector<Case> cases;
    // Forty bytes times eight bits gives 320 cases, each counted back from the end of the state.
    for (size_t back = 1; back <= 40; ++back)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto bytes = other;
            const size_t at = bytes.size() - back;
            // Exactly one bit per case, so each case damages a single place.
            bytes[at] ^= (uint8_t)(1 << bit);
            cases.push_back({"bit " + std::to_string(bit) + " of byte -" + std::to_string(back), bytes,
                             at == marker && bit == 0});
        }
    // The forged sizes: near the 32-bit limits, the largest 64-bit value, the state's own length
    // and one more. None of them can fit inside the state.
    const uint64_t n = other.size();
    for (uint64_t size : {uint64_t{0x7FFFFFFF}, uint64_t{0xFFFFFFFF}, ~uint64_t{0}, n, n + 1})
        cases.push_back({"trailer size " + std::to_string(size), withSize(other, size), false});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto result = in.load(c.bytes);
        // The bypassed state must be taken and must mute the note. `previous` is then loaded back
        // so the next case starts from the same state.
        if (c.bypassed)
        {
            EXPECT_EQ(kResultTrue, result);
            EXPECT_LT(in.noteSounds(), audible);
            ASSERT_EQ(kResultTrue, in.load(previous));
            continue;
        }
        // A refusal must leave the state byte for byte as before, and a note must still sound.
        EXPECT_EQ(kResultFalse, result);
        EXPECT_EQ(previous, in.state());
        EXPECT_GT(in.noteSounds(), audible);
    }
    // The undamaged state still loads, and reports so.
    EXPECT_EQ(kResultTrue, in.load(other));
    // The round trip is exact: the state saved after loading `other` equals `other`.
    EXPECT_EQ(other, in.state());
    // An empty stream is refused.
    EXPECT_EQ(kResultFalse, in.load({}));

    // The instrument's data without the trailer is taken as what it is;
    // with anything after it, it is refused.
    const std::vector<uint8_t> plain(other.begin(), other.end() - (std::ptrdiff_t)trailerSize(other));
    // `previous` is loaded first, so a matching state afterwards can only come from `plain`
    // itself.
    ASSERT_EQ(kResultTrue, in.load(previous));
    // Without the trailer, the instrument's data alone is taken, and saving then gives back
    // `other`, whose bypass was false.
    EXPECT_EQ(kResultTrue, in.load(plain));
    EXPECT_EQ(other, in.state());
    ASSERT_EQ(kResultTrue, in.load(previous));
    // Any byte after the instrument's data, when no trailer follows, makes the whole state
    // refused.
    auto longer = plain;
    longer.push_back('x');
    EXPECT_EQ(kResultFalse, in.load(longer));
    EXPECT_EQ(previous, in.state());
}

// Each lying stream carries a real, different state. Refusal shows in the result and in `previous`
// staying as it was.
TEST(Vst3Hostile, StreamsThatLieAreRefused)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    in.automate(in.parameter(1), 0.75);
    const auto other = in.state();
    in.automate(in.parameter(1), 0.25);
    const auto previous = in.state();
    using Lie = LyingStream::Lie;
    // The trace prints the lie's enum index.
    for (auto lie : {Lie::more, Lie::negative, Lie::noSeek, Lie::trickle})
    {
        SCOPED_TRACE((int)lie);
        LyingStream stream(other, lie);
        EXPECT_EQ(kResultFalse, in.component->setState(&stream));
        EXPECT_EQ(previous, in.state());
    }
    // A null stream must not be accepted. Any result other than kResultTrue passes.
    EXPECT_NE(kResultTrue, in.component->setState(nullptr));
    // The lies left the instrument able to play.
    EXPECT_GT(in.noteSounds(), audible);
}

// ---------------------------------------------------------------------------
// Block lengths against a prepared maximum of 512

TEST(Vst3Hostile, BlocksLongerThanPreparedComeInPiecesAndNegativeOnesAreRefused)
{
    // How many samples to ask for, and whether the block must be rendered.
    struct Case
    {
        int32 samples;
        bool rendered;
    };
    // A zero block is rendered with nothing in it, and -1 is refused. The lengths 513, 1024 and
    // 65537 exceed the prepared 512 and must be rendered in pieces; 65537 is 128 pieces of 512 and
    // one of 1.
    const Case cases[] = {{0, true}, {-1, false}, {maxBlock + 1, true}, {1024, true}, {65537, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("block of " + std::to_string(c.samples));
        // A fresh instance per case, so a refused or huge block cannot affect the next case.
        Instance in;
        ASSERT_TRUE(in.ready());
        // A note late in the block: the pieces before it stay silent.
        const int32 at = std::max(c.samples - 100, 0);
        Events e;
        e.note(true, 60, at);
        const auto out = in.play(c.samples, &e);
        // A refused block must report so, and the instance must still play afterwards.
        if (!c.rendered)
        {
            EXPECT_NE(kResultTrue, out.result);
            EXPECT_GT(in.noteSounds(), audible);
            continue;
        }
        EXPECT_EQ(kResultTrue, out.result);
        EXPECT_TRUE(out.finite());
        // A zero block has no samples to check.
        if (c.samples > 0)
        {
            // Silence up to the note's offset, sound from it on. This shows that offsets are kept
            // across the pieces.
            EXPECT_LT(out.peak(0, (size_t)at), audible);
            EXPECT_GT(out.peak((size_t)at), audible);
        }
        // A different pitch sounds afterwards, so the long block left the instance usable.
        EXPECT_GT(in.noteSounds(64), audible);
    }
}

TEST(Vst3Hostile, ParameterChangesActInThePieceTheyFallIn)
{
    // A note, and all-notes-off through its controller's parameter late in a
    // block of four pieces: the block sounds as without it up to there, and
    // not after.
    constexpr int32 n = 4 * maxBlock, at = 3 * maxBlock + 300, step = 64;
    // One render without the release and one with it, from fresh instances with the same note.
    std::vector<Rendered> outs;
    // False first, so `outs[0]` is the render without the change and `outs[1]` the one with it.
    for (bool release : {false, true})
    {
        Instance in;
        ASSERT_TRUE(in.ready());
        Vst::ParamID cc = 0;
        // Asks for the MIDI mapping, to find the parameter that carries controller 123 on bus 0,
        // channel 0.
        auto* mapping = as<Vst::IMidiMapping>(in.controller);
        ASSERT_NE(nullptr, mapping);
        ASSERT_EQ(kResultTrue, mapping->getMidiControllerAssignment(0, 0, 123, cc));
        // The reference that `as` took is given back right away.
        mapping->release();
        Events e;
        e.note(true, 60, 0);
        Changes c;
        // A single point with value 0 at sample 1836, in the fourth piece of the 2048-sample
        // block.
        if (release)
            c.set(cc, at, 0.0);
        outs.push_back(in.play(n, &e, &c));
        ASSERT_EQ(kResultTrue, outs.back().result);
    }
    // The instrument acts on events at the start of its control step that
    // holds them, some samples before.
    const auto& plain = outs[0].left;
    const auto& released = outs[1].left;
    // Both renders are identical up to sample 1772, which is 64 before the change, since a change
    // can act from the start of its control step.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + (at - step), released.begin()));
    // Between samples 1772 and 1900 they must differ, so the change did act within its own piece.
    EXPECT_FALSE(
        std::equal(plain.begin() + (at - step), plain.begin() + (at + step), released.begin() + (at - step)));
    // The released render still sounds before the change.
    EXPECT_GT(outs[1].peak(0, at), audible);
}

// Sets odd maximum blocks and rates, then plays blocks of 1, 256 and 1024 samples. The prepare
// call must be accepted, every block rendered finite, and the note heard wherever the rate allows
// it.
TEST(Vst3Hostile, BlockLengthsAndRatesOutsideTheRangeArePreparedAtItsEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int32 block;
        double rate;
        // False only for rates of zero or below.
        bool audibleRate; // 1 Hz, the lowest, has no room for a note
    };
    // Maximum blocks of 0, -5 and INT_MAX at 48 kHz, then NaN, infinite, zero and negative rates
    // at a 512-sample maximum.
    for (const auto& c :
         {Case{0, rate, true}, Case{-5, rate, true}, Case{INT_MAX, rate, true}, Case{maxBlock, nan, true},
          Case{maxBlock, inf, true}, Case{maxBlock, 0.0, false}, Case{maxBlock, -1.0, false}})
    {
        SCOPED_TRACE("maximum " + std::to_string(c.block) + " at " + std::to_string(c.rate) + " Hz");
        Instance in;
        ASSERT_TRUE(in.ready());
        // `prepare` returns setupProcessing's result, so this checks that each odd setup is
        // accepted.
        EXPECT_EQ(kResultTrue, in.prepare(c.block, c.rate));
        // Asked once after the odd setup; its answer is not checked.
        in.processor->getTailSamples();
        for (int32 n : {1, 256, 1024})
        {
            Events e;
            e.note(true, 60, 0);
            // Every length, including 1024 against a maximum of 0 or -5, must come back rendered
            // and finite.
            const auto out = in.play(n, &e);
            EXPECT_EQ(kResultTrue, out.result);
            EXPECT_TRUE(out.finite()) << n << " samples";
        }
        // With the rate's own case false, whether the note sounds is not checked.
        if (c.audibleRate)
        {
            EXPECT_GT(in.noteSounds(64), audible);
        }
    }
}

// ---------------------------------------------------------------------------
// Index and text calls the framework's code throws or reads past on

TEST(Vst3Hostile, BadIndicesAndTextAreAnsweredWithAnError)
{
    // Feeds out-of-range indices, controller numbers and malformed text to the controller, the
    // factory and the MIDI mapping. Each must get an error rather than a result.
    Instance in;
    ASSERT_TRUE(in.ready());
    // Counted on a connected instance, so the framework's added parameters are included.
    const int32 count = in.controller->getParameterCount();
    ASSERT_GT(count, 0);
    // One below the range, one past the last index, and the two extremes of int32.
    for (int32 index : {-1, count, INT_MAX, INT_MIN})
    {
        Vst::ParameterInfo info{};
        EXPECT_NE(kResultOk, in.controller->getParameterInfo(index, info)) << index;
    }
    // The same four kinds of index for the factory's classes.
    for (int32 index : {-1, in.factory->countClasses(), INT_MAX, INT_MIN})
    {
        PClassInfo info{};
        EXPECT_NE(kResultOk, in.factory->getClassInfo(index, &info)) << index;
    }

    auto* mapping = as<Vst::IMidiMapping>(in.controller);
    ASSERT_NE(nullptr, mapping);
    Vst::ParamID cc = 0;
    // Controller 7 on bus 0, channel 0 is mapped; its parameter id is kept for the text checks
    // below.
    ASSERT_EQ(kResultTrue, mapping->getMidiControllerAssignment(0, 0, 7, cc));
    struct Assignment
    {
        int32 bus;
        int16 channel;
        Vst::CtrlNumber number;
    };
    // Channel -1, 16 and SHRT_MAX fall outside channels 0 to 15; controller -1 and
    // kCountCtrlNumber fall outside the controller numbers; bus 1 does not exist.
    for (const auto& a : {Assignment{0, -1, 7}, Assignment{0, 16, 7}, Assignment{0, SHRT_MAX, 7},
                          Assignment{0, 0, -1}, Assignment{0, 0, Vst::kCountCtrlNumber}, Assignment{1, 0, 7}})
    {
        Vst::ParamID id = 0;
        EXPECT_NE(kResultTrue, mapping->getMidiControllerAssignment(a.bus, a.channel, a.number, id))
            << a.bus << " " << a.channel << " " << a.number;
    }
    mapping->release();

    // Text with a lone surrogate, and text that never ends within a
    // String128, for a row and for a controller parameter.
    std::vector<Vst::TChar> lone{'1', 0xD800, 0}, trailing{0xDC00, 0}, endless(128, '1');
    // Each of the three texts is tried on row 1's parameter and on the controller parameter.
    for (auto id : {in.parameter(1), cc})
        for (auto* text : {lone.data(), trailing.data(), endless.data()})
        {
            // Starts at -1, so the checks below do not rest on this value.
            Vst::ParamValue value = -1;
            EXPECT_NE(kResultTrue, in.controller->getParamValueByString(id, text, value));
        }
    // A well-formed text for the controller parameter. Its result is not checked; the call must
    // simply return.
    Vst::TChar good[] = {'0', 0};
    Vst::ParamValue value = -1;
    in.controller->getParamValueByString(cc, good, value);
}

// ---------------------------------------------------------------------------
// The rest: connections, SysEx and values that are no numbers

TEST(Vst3Hostile, NotifyTalksOnlyToTheConnectedPair)
{
    // Made unconnected, so the first messages reach a pair that knows nothing of each other.
    Instance in(false);
    ASSERT_TRUE(in.ready());
    // A handshake carrying a made-up controller address.
    Attributes a;
    a.key = "JuceVST3EditController";
    a.value = 0x1234;
    Message m;
    m.id = "JuceVST3EditController";
    m.attributes = &a;
    // Neither side takes it while unconnected.
    EXPECT_NE(kResultTrue, in.componentPoint->notify(&m));
    EXPECT_NE(kResultTrue, in.controllerPoint->notify(&m));
    // No id and no attribute list at all.
    Message empty;
    EXPECT_NE(kResultTrue, in.componentPoint->notify(&empty));
    Attributes none;
    // An unknown id, with attributes that hold nothing.
    Message other;
    other.id = "Other";
    other.attributes = &none;
    EXPECT_NE(kResultTrue, in.componentPoint->notify(&other));
    // Connected, a message naming no controller of the module is refused.
    in.componentPoint->connect(in.controllerPoint);
    in.controllerPoint->connect(in.componentPoint);
    in.connected = true;
    // Even while connected, a handshake naming an address that is no controller of the module is
    // refused.
    EXPECT_NE(kResultTrue, in.componentPoint->notify(&m));
    EXPECT_NE(kResultTrue, in.controllerPoint->notify(&empty));

    // Text the host's list never ends: the SDK's controller reads it as
    // ended, and so does the framework's track name.
    Attributes unended;
    unended.textKey = "Text";
    Message text;
    text.id = "TextMessage";
    text.attributes = &unended;
    // The result is not checked. The controller must read the endless text without going past the
    // 128 characters it offered.
    in.controllerPoint->notify(&text);
    // The same endless text again, this time as the channel name that a host hands to the
    // controller.
    auto* listener = as<Vst::ChannelContext::IInfoListener>(in.controller);
    ASSERT_NE(nullptr, listener);
    unended.textKey = Vst::ChannelContext::kChannelNameKey;
    listener->setChannelContextInfos(&unended);
    listener->release();
    // Neither message stopped the instrument from playing.
    EXPECT_GT(in.noteSounds(), audible);
}

TEST(Vst3Hostile, TheHandshakeStillPassesThroughAHostsProxies)
{
    // Unconnected, so the pairing is done by hand, through proxies.
    Instance in(false);
    ASSERT_TRUE(in.ready());
    // Before the handshake, the controller lists no parameters at all.
    ASSERT_EQ(0, in.controller->getParameterCount());
    // The controller is connected first here: its handshake reaches the
    // component before the host connects that.
    Proxy toController(*in.controllerPoint), toComponent(*in.componentPoint);
    // The controller is connected first, to a proxy that forwards to the component.
    EXPECT_EQ(kResultTrue, in.controllerPoint->connect(&toComponent));
    EXPECT_EQ(kResultTrue, in.componentPoint->connect(&toController));
    // After pairing, the controller lists more than 82 parameters: the instrument's 82 and the
    // wrapper's own.
    EXPECT_GT(in.controller->getParameterCount(), 82);
    EXPECT_GT(in.noteSounds(), audible);
    // Both proxies are disconnected before they leave scope, while the instance still exists.
    in.componentPoint->disconnect(&toController);
    in.controllerPoint->disconnect(&toComponent);
}

TEST(Vst3Hostile, SysExWithoutDataAndNonNumbersAreDropped)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    // Row 1 is set to 0.5 by normal automation, and the state is saved as the reference.
    const auto id = in.parameter(1);
    in.automate(id, 0.5);
    const auto before = in.state();
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();

    Events e;
    Vst::Event sysex{};
    sysex.type = Vst::Event::kDataEvent;
    // A SysEx event that claims 100 bytes but has a null data pointer.
    sysex.data = {100, Vst::DataEvent::kMidiSysEx, nullptr};
    e.list.push_back(sysex);
    // A note-on with NaN velocity, at a pitch nothing else uses.
    e.note(true, 61, 0, std::numeric_limits<float>::quiet_NaN());
    Changes c;
    // Three queues for the same parameter: NaN, +infinity and -infinity, all at offset 0.
    for (double v : {nan, inf, -inf})
        c.set(id, 0, v);
    Vst::ParamID cc = 0;
    if (auto* mapping = as<Vst::IMidiMapping>(in.controller))
    {
        // The parameter mapped to controller 1. Without the mapping, `cc` stays 0.
        mapping->getMidiControllerAssignment(0, 0, 1, cc);
        mapping->release();
    }
    // NaN for that controller parameter, at sample 10.
    c.set(cc, 10, nan);
    const auto out = in.play(maxBlock, &e, &c);
    EXPECT_EQ(kResultTrue, out.result);
    EXPECT_TRUE(out.finite());
    // The saved state is byte for byte the one from before, so none of the non-numbers reached a
    // stored parameter.
    EXPECT_EQ(before, in.state());

    // The controller never stores what is no normalised value.
    const auto stored = in.controller->getParamNormalized(id);
    for (double v : {nan, inf, -inf})
    {
        // A non-number is refused and leaves the stored value as it was.
        EXPECT_NE(kResultTrue, in.controller->setParamNormalized(id, v));
        EXPECT_EQ(stored, in.controller->getParamNormalized(id));
        // Conversions of a non-number must still give a finite result.
        EXPECT_TRUE(std::isfinite(in.controller->normalizedParamToPlain(id, v)));
        EXPECT_TRUE(std::isfinite(in.controller->plainParamToNormalized(id, v)));
        Vst::String128 text{};
        // No text is made for a non-number.
        EXPECT_NE(kResultTrue, in.controller->getParamStringByValue(id, v, text));
    }
    // Out-of-range finite values: whatever the result, what is stored must lie in [0, 1].
    for (double v : {2.0, -1.0})
    {
        in.controller->setParamNormalized(id, v);
        const auto now = in.controller->getParamNormalized(id);
        EXPECT_TRUE(now >= 0.0 && now <= 1.0) << now;
    }
    EXPECT_GT(in.noteSounds(), audible);
}
// Floods a block with events and parameter points. The counted `process` call must allocate
// nothing.
TEST(Vst3Hostile, FullBlocksAllocateNothing)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    Vst::ParamID cc = 0;
    if (auto* mapping = as<Vst::IMidiMapping>(in.controller))
    {
        mapping->getMidiControllerAssignment(0, 0, 1, cc);
        mapping->release();
    }
    // 512 samples, and 2055 samples (four full pieces and 7 more), so the pieces' own work is
    // counted as well.
    for (int32 n : {maxBlock, 4 * maxBlock + 7})
    {
        SCOPED_TRACE(std::to_string(n) + " samples");
        // More events than a block carries, and a controller's parameter
        // with a point in every few samples, each made into MIDI.
        Events e;
        // 3000 events alternating on and off, on pitches 36 to 83. The offsets wrap within the
        // block and so arrive out of order.
        for (int32 i = 0; i < 3000; ++i)
            e.note(i % 2 == 0, (int16)(36 + i % 48), i % n);
        Changes c;
        c.queues.emplace_back();
        c.queues.back().id = cc;
        // One point every 4 samples. The value climbs in steps of 1/127 and drops back to 0 at
        // every multiple of 128.
        for (int32 i = 0; i < n; i += 4)
            c.queues.back().points.push_back({i, (i % 128) / 127.0});
        // Rows 0 to 39, each at 0.5, at offsets 0 to 39.
        for (int32 row = 0; row < 40; ++row)
            c.set(in.parameter(row), row, 0.5);
        // A plain block of the same length first; only the second call is counted.
        in.play(n);
        long allocations = -1;
        // `allocations` starts at -1, so a count that was never written fails the check.
        const auto out = in.play(n, &e, &c, &allocations);
        EXPECT_EQ(kResultTrue, out.result);
        EXPECT_TRUE(out.finite());
        EXPECT_EQ(0, allocations);
    }
}
// ---------------------------------------------------------------------------
// The framework's objects, the handshake and the order of calls

TEST(Vst3Hostile, NoIdHandsOutTheFrameworksObjects)
{
    // Asks the component, the controller and the factory for the framework's own class ids as
    // interfaces. Each must answer with no interface and a null pointer.
    Instance in;
    ASSERT_TRUE(in.ready());
    // The framework's own classes: the module's class ids, and its
    // processor's id (its two numbers, then the maker's and the product's
    // codes).
    struct Named
    {
        std::string name;
        TUID id;
    };
    std::vector<Named> ids;
    // Every class of the module, by its name, category and class id.
    for (int32 i = 0; i < in.factory->countClasses(); ++i)
    {
        PClassInfo info{};
        ASSERT_EQ(kResultOk, in.factory->getClassInfo(i, &info));
        // The trace name is the class name followed by its category.
        ids.push_back({info.name + std::string(" ") + info.category, {}});
        std::memcpy(ids.back().id, info.cid, sizeof(TUID));
    }
    ids.push_back({"processor", {}});
    // The processor's id, built from the four numbers the comment above describes.
    FUID(0x0101ABAB, 0xABCDEF01, 0x56656c6b, 0x56656c6b).toTUID(ids.back().id);
    for (const auto& [name, id] : ids)
    {
        SCOPED_TRACE(name);
        for (FUnknown* object : {static_cast<FUnknown*>(in.component), static_cast<FUnknown*>(in.controller)})
        {
            // Set to a non-null address first, so a refusal that does not clear it shows up.
            void* got = &in;
            EXPECT_EQ(kNoInterface, object->queryInterface(id, &got));
            EXPECT_EQ(nullptr, got);
        }
        // No class of the factory can be made with any of these ids as the interface asked for.
        for (int32 i = 0; i < in.factory->countClasses(); ++i)
        {
            PClassInfo info{};
            in.factory->getClassInfo(i, &info);
            void* made = &in;
            EXPECT_NE(kResultOk, in.factory->createInstance(info.cid, id, &made));
            EXPECT_EQ(nullptr, made);
        }
    }
    // Playing afterwards shows the refusals changed nothing.
    EXPECT_GT(in.noteSounds(), audible);
}

// Answers a handshake's attribute only from the second time it is asked.
class SecondTimeAttributes final : public Vst::IAttributeList
{
public:
    VELK_TEST_UNKNOWN(Vst::IAttributeList)
    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt(AttrID, int64& v) override
    {
        // Refuses the first read, then answers 0x1234. A component that reads twice would get two
        // different answers.
        if (reads++ == 0)
            return kResultFalse;
        v = 0x1234;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

    // Every read is counted, including the refused first one.
    int reads = 0;
};

TEST(Vst3Hostile, AHandshakeIsReadOnceAndTakenOnlyFromTheConnectedController)
{
    // Another instance, connected through proxies that show its
    // controller's address.
    Instance other(false);
    ASSERT_TRUE(other.ready());
    Proxy toController(*other.controllerPoint), toComponent(*other.componentPoint);
    ASSERT_EQ(kResultTrue, other.componentPoint->connect(&toController));
    ASSERT_EQ(kResultTrue, other.controllerPoint->connect(&toComponent));
    // The proxy on the component's side has seen the other controller's real address.
    ASSERT_NE(0, toComponent.seen);

    Instance in(false);
    ASSERT_TRUE(in.ready());
    // The component is connected, through a host's proxy; its controller is
    // not yet.
    Proxy inController(*in.controllerPoint), inComponent(*in.componentPoint);
    // Only the component is connected; its controller has not yet connected, so no handshake of
    // its own has arrived.
    ASSERT_EQ(kResultTrue, in.componentPoint->connect(&inController));

    SecondTimeAttributes changing;
    Message m;
    m.id = "JuceVST3EditController";
    m.attributes = &changing;
    in.componentPoint->notify(&m);
    // The handshake attribute is read at most once per message.
    EXPECT_LE(changing.reads, 1);

    Attributes theOthers;
    theOthers.key = "JuceVST3EditController";
    // The other instance's real controller address, sent to this instance's component.
    theOthers.value = toComponent.seen;
    m.attributes = &theOthers;
    // A real controller, but not this component's own, is refused.
    EXPECT_NE(kResultTrue, in.componentPoint->notify(&m));

    // The pair still pairs, and both instances play.
    ASSERT_EQ(kResultTrue, in.controllerPoint->connect(&inComponent));
    EXPECT_GT(in.controller->getParameterCount(), 82);
    EXPECT_GT(in.noteSounds(), audible);
    EXPECT_GT(other.noteSounds(), audible);
    // Each instance disconnects its own proxies before they leave scope.
    for (auto* i : {&in, &other})
    {
        i->componentPoint->disconnect(i == &in ? &inController : &toController);
        i->controllerPoint->disconnect(i == &in ? &inComponent : &toComponent);
    }
}

// A host that makes no messages: the framework's controller cannot send its
// handshake.
class SilentHost final : public Vst::IHostApplication
{
public:
    VELK_TEST_UNKNOWN(Vst::IHostApplication)
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        // An empty name, ended at once.
        name[0] = 0;
        return kResultTrue;
    }
    // Makes nothing, so a controller initialised with this host cannot make a handshake message.
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

TEST(Vst3Hostile, TheComponentAndItsControllerPairInEitherOrderStraightOrThroughProxies)
{
    struct Case
    {
        std::string what;
        bool proxies, controllerFirst, messages;
    };
    // Straight or through proxies, with the component or the controller first; the last two cases
    // use a host that makes no messages.
    for (const auto& c :
         {Case{"straight", false, false, true}, Case{"straight, controller first", false, true, true},
          Case{"proxies", true, false, true}, Case{"proxies, controller first", true, true, true},
          Case{"straight, a host without messages", false, false, false},
          Case{"straight, controller first, without messages", false, true, false}})
    {
        SCOPED_TRACE(c.what);
        // Declared before the instance, so the host outlives the instance that was initialised
        // with it.
        SilentHost silent;
        // A null context falls back to the shared Host.
        Instance in(false, c.messages ? nullptr : &silent);
        ASSERT_TRUE(in.ready());
        Proxy toController(*in.controllerPoint), toComponent(*in.componentPoint);
        // The point each side connects to: the other side itself, or a proxy that forwards to it.
        auto* forComponent =
            c.proxies ? static_cast<Vst::IConnectionPoint*>(&toController) : in.controllerPoint;
        auto* forController =
            c.proxies ? static_cast<Vst::IConnectionPoint*>(&toComponent) : in.componentPoint;
        for (int step = 0; step < 2; ++step)
        {
            // With the component first, step 0 connects the component and step 1 the controller;
            // with the controller first, the order is swapped.
            if ((step == 0) != c.controllerFirst)
                EXPECT_EQ(kResultTrue, in.componentPoint->connect(forComponent));
            else
                EXPECT_EQ(kResultTrue, in.controllerPoint->connect(forController));
        }
        // Pairing worked in every order, even without messages from the host.
        EXPECT_GT(in.controller->getParameterCount(), 82);
        // The controller follows the component's state.
        in.automate(in.parameter(1), 0.75);
        // The component's state, handed to the controller as a host does after loading a project.
        Stream s(in.state());
        in.controller->setComponentState(&s);
        // The controller now shows the 0.75 that the component holds.
        EXPECT_NEAR(0.75, in.controller->getParamNormalized(in.parameter(1)), 1e-6);
        EXPECT_GT(in.noteSounds(), audible);
        // Disconnected from the same points they were connected to.
        in.componentPoint->disconnect(forComponent);
        in.controllerPoint->disconnect(forController);
    }
}

// A stream that takes at most `each` bytes a write and answers as told.
class ShortStream final : public IBStream
{
public:
    // `each` caps how many bytes one write takes. `claimMore` makes every write report n+1 bytes.
    ShortStream(int32 most, bool claimMore) : each(most), more(claimMore) {}

    VELK_TEST_UNKNOWN(IBStream)
    tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
    // Takes at most `each` bytes and always returns kResultOk. The shortfall shows only in
    // `written`.
    tresult PLUGIN_API write(void* buffer, int32 n, int32* written) override
    {
        const int32 taken = std::min(n, each);
        const auto* p = static_cast<const uint8_t*>(buffer);
        // `std::max` keeps a non-positive cap from turning into a negative length.
        bytes.insert(bytes.end(), p, p + std::max(taken, 0));
        if (written != nullptr)
            *written = more ? n + 1 : taken;
        return kResultOk;
    }
    // Seeks are refused, so the state must be written straight through.
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    // The position is the number of bytes taken so far.
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = (int64)bytes.size();
        return kResultTrue;
    }

    std::vector<uint8_t> bytes;

private:
    int32 each;
    bool more;
};

TEST(Vst3Hostile, AStateWrittenInPartIsReportedAsAFailure)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    in.automate(in.parameter(1), 0.75);
    // The state through the ordinary Stream, to compare against.
    const auto whole = in.state();
    struct Case
    {
        int32 each;
        bool claimMore, written;
    };
    // Caps of 100 and 1 bytes still add up to the whole state over repeated writes. A cap of 0
    // never makes progress, and a claim of more than was offered can never be believed, so both
    // must fail.
    for (const auto& c : {Case{100, false, true}, Case{1, false, true}, Case{0, false, false},
                          Case{INT_MAX, true, false}, Case{100, true, false}})
    {
        SCOPED_TRACE(std::to_string(c.each) + " bytes a write" + (c.claimMore ? ", claiming more" : ""));
        ShortStream stream(c.each, c.claimMore);
        // The result must report a failure even though each write itself returned kResultOk.
        const auto result = in.component->getState(&stream);
        if (c.written)
        {
            EXPECT_EQ(kResultOk, result);
            // A state written in small parts is identical to one written whole.
            EXPECT_EQ(whole, stream.bytes);
        }
        else
        {
            EXPECT_NE(kResultOk, result);
        }
    }
}

TEST(Vst3Hostile, OnlyTheInstrumentsOwnBusArrangementIsTaken)
{
    using Vst::SpeakerArr::kMono;
    using Vst::SpeakerArr::kStereo;
    struct Case
    {
        std::string what;
        std::vector<Vst::SpeakerArrangement> ins, outs;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"one stereo output", {}, {kStereo}, true},
        {"an input", {kStereo}, {kStereo}, false},
        {"two outputs", {}, {kStereo, kStereo}, false},
        {"100 outputs", {}, std::vector<Vst::SpeakerArrangement>(100, kStereo), false},
        {"a mono output", {}, {kMono}, false},
        {"no output", {}, {}, false},
    };
    // A single instance serves every case.
    Instance in;
    ASSERT_TRUE(in.ready());
    // Processing is stopped and the component deactivated, since arrangements are only taken while
    // it is inactive.
    in.processor->setProcessing(0);
    in.component->setActive(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copies, because the call takes non-const pointers.
        auto ins = c.ins, outs = c.outs;
        EXPECT_EQ(
            c.taken ? kResultTrue : kResultFalse,
            in.processor->setBusArrangements(ins.data(), (int32)ins.size(), outs.data(), (int32)outs.size()));
        // Whether taken or refused, output bus 0 must still be stereo afterwards.
        Vst::SpeakerArrangement now = 0;
        EXPECT_EQ(kResultTrue, in.processor->getBusArrangement(Vst::kOutput, 0, now));
        EXPECT_EQ(kStereo, now);
    }
    // Restores the active, processing state before a note is played.
    in.component->setActive(1);
    in.processor->setProcessing(1);
    EXPECT_GT(in.noteSounds(), audible);
}

TEST(Vst3Hostile, SetupAndBusesAreFixedWhileActive)
{
    Instance in;
    ASSERT_TRUE(in.ready());
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // A setup that differs from the prepared one: four times the maximum block, at twice the rate.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 4 * maxBlock, 2 * rate};
    // Three calls that change the setup or the buses, each to be refused while active.
    const std::vector<std::pair<std::string, std::function<tresult()>>> calls = {
        {"setupProcessing", [&] { return in.processor->setupProcessing(setup); }},
        {"setBusArrangements", [&] { return in.processor->setBusArrangements(nullptr, 0, &stereo, 1); }},
        {"activateBus", [&] { return in.component->activateBus(Vst::kAudio, Vst::kOutput, 0, 1); }},
    };
    // Blocks on another thread, as a host's audio thread runs them.
    std::atomic<bool> done{false};
    // Atomic, because the audio thread counts the blocks and the loop condition reads them.
    std::atomic<int> blocks{0};
    // Written only by the audio thread, and read only after `join`.
    bool allFinite = true;
    std::thread audio(
        [&]
        {
            // Runs until the main thread is done and at least 50 blocks have been played.
            while (!done || blocks < 50)
            {
                Events e;
                // Note-on and note-off alternate from block to block.
                e.note(blocks % 2 == 0, 60, 0);
                allFinite = in.play(maxBlock, &e).finite() && allFinite;
                ++blocks;
            }
        });
    // 50 rounds of all three calls while blocks run; every one must be refused.
    for (int round = 0; round < 50; ++round)
        for (const auto& [name, call] : calls)
            EXPECT_EQ(kResultFalse, call()) << name;
    done = true;
    // Joined before `allFinite` is read.
    audio.join();
    EXPECT_TRUE(allFinite);

    // Inactive, the same calls are taken.
    in.processor->setProcessing(0);
    // Once inactive, the same three calls are taken.
    in.component->setActive(0);
    for (const auto& [name, call] : calls)
        EXPECT_EQ(kResultTrue, call()) << name;
    // Prepares the instance again at 512 samples and 48 kHz, replacing the setup taken above, and
    // reactivates it.
    EXPECT_EQ(kResultTrue, in.prepare(maxBlock));
    EXPECT_GT(in.noteSounds(), audible);
}

// The peak of the last of enough blocks to make `seconds`.
float peakAfter(Instance& in, double seconds)
{
    // Plays empty blocks and keeps only the peak of the last one.
    float peak = 0.0f;
    // Plays ceil(seconds × rate / 512) blocks; 4 seconds gives 192,000 samples, or 375 blocks.
    for (int32 done = 0; done < (int32)(seconds * rate); done += maxBlock)
        peak = in.play(maxBlock).peak();
    return peak;
}

TEST(Vst3Hostile, EachNotesReleaseOutlivesTheEventCap)
{
    struct Case
    {
        std::string what;
        std::function<void(Events&)> fill;
    };
    // Adds `count` poly pressure events, with pitches cycling through 0 to 127 and offsets
    // wrapping within one block.
    const auto pressure = [](Events& e, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Vst::Event p{};
            p.type = Vst::Event::kPolyPressureEvent;
            p.polyPressure = {0, (int16)(i % 128), 0.5f, -1};
            p.sampleOffset = i % maxBlock;
            e.list.push_back(p);
        }
    };
    // In each case a flood of events comes before the held note's release in the same block. The
    // release must still act.
    const std::vector<Case> cases = {
        {"3,000 releases of another note, then the held note's",
         [](Events& e)
         {
             // 3000 releases of note 61, which is not held, then note 60's release at the last
             // sample.
             for (int i = 0; i < 3000; ++i)
                 e.note(false, 61, i % maxBlock);
             e.note(false, 60, maxBlock - 1);
         }},
        {"releases of every other note, then the held note's",
         [](Events& e)
         {
             // Releases of every pitch but 60. Values below 60 are kept and the rest shifted up by
             // one; for example, 59 stays 59, 60 becomes 61, and 126 becomes 127.
             for (int i = 0; i < 3000; ++i)
                 e.note(false, (int16)(i % 127 < 60 ? i % 127 : i % 127 + 1), 0);
             e.note(false, 60, maxBlock - 1);
         }},
        {"2,100 poly pressure events, then the release",
         [&](Events& e)
         {
             // 2100 pressure events ahead of the release.
             pressure(e, 2100);
             e.note(false, 60, maxBlock - 1);
         }},
        {"2,100 poly pressure events, then a note-on of velocity 0",
         [&](Events& e)
         {
             pressure(e, 2100);
             // A note-on with velocity 0 stands as the release.
             e.note(true, 60, maxBlock - 1, 0.0f);
         }},
        {"a release, the note struck again, 3,000 releases, its release",
         [](Events& e)
         {
             // The note is released at sample 0 and struck again at 1. The flood follows at 2, and
             // the final release at the last sample ends the second strike.
             e.note(false, 60, 0);
             e.note(true, 60, 1);
             for (int i = 0; i < 3000; ++i)
                 e.note(false, 61, 2);
             e.note(false, 60, maxBlock - 1);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh instance per case, each starting from one held note.
        Instance in;
        ASSERT_TRUE(in.ready());
        Events on;
        on.note(true, 60, 0);
        // The note sounds before the flood.
        ASSERT_GT(in.play(maxBlock, &on).peak(), audible);
        Events flood;
        c.fill(flood);
        // The flooded block itself is accepted.
        EXPECT_EQ(kResultTrue, in.play(maxBlock, &flood).result);
        // Four seconds later the instrument is silent, so the release got through.
        EXPECT_LT(peakAfter(in, 4.0), audible);
    }
}

TEST(Vst3Hostile, AProjectTimeAtTheEndOfItsRangeIsCarriedThroughThePieces)
{
    // The largest int64 project time, and the same minus 512.
    for (int64 time : {std::numeric_limits<int64>::max(), std::numeric_limits<int64>::max() - maxBlock})
    {
        Instance in;
        ASSERT_TRUE(in.ready());
        Vst::ProcessContext context{};
        // Playing, with valid continuous time.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = rate;
        context.projectTimeSamples = time;
        context.continousTimeSamples = time;
        Events e;
        e.note(true, 60, 0);
        // 2055 samples, cut into five pieces that each start 512 later than the one before. From
        // the largest time, the second piece already lies past the int64 range; from 512 less, the
        // third does.
        const auto out = in.play(4 * maxBlock + 7, &e, nullptr, nullptr, &context);
        EXPECT_EQ(kResultTrue, out.result);
        EXPECT_TRUE(out.finite());
        // The note sounds, finite, through every piece.
        EXPECT_GT(out.peak(), audible);
    }
}

// ---------------------------------------------------------------------------
// States the instrument refuses

// `state` with its instrument part (the blob before the trailer) replaced
// by `blob`; the trailer kept, or left out.
std::vector<uint8_t> withInstrument(const std::vector<uint8_t>& state, const std::vector<uint8_t>& blob,
                                    bool trailer)
{
    // The instrument part is replaced by `blob`.
    auto bytes = blob;
    // The trailer is taken from the end of `state`, with its length read from `state`'s own size
    // field.
    if (trailer)
        bytes.insert(bytes.end(), state.end() - (std::ptrdiff_t)trailerSize(state), state.end());
    return bytes;
}

// The framework's XML blob around `text`.
std::vector<uint8_t> xmlBlob(const std::string& text)
{
    // The four leading bytes the framework's XML blob starts with, followed by the text's length.
    std::vector<uint8_t> blob{'V', 'C', '2', '!'};
    const auto n = (uint32_t)text.size();
    // The length is stored least significant byte first; for example, "<Other/>" gives 08 00 00
    // 00.
    for (int i = 0; i < 4; ++i)
        blob.push_back((uint8_t)(n >> (8 * i)));
    blob.insert(blob.end(), text.begin(), text.end());
    // A zero after the text, which the length does not count.
    blob.push_back(0);
    return blob;
}

TEST(Vst3Hostile, AStateTheInstrumentRefusesChangesNothingNotEvenTheBypass)
{
    // Replaces the instrument's XML with text it cannot take, keeping or dropping a trailer that
    // says bypassed. The refusal must leave everything as it was, the bypass included.
    Instance in;
    ASSERT_TRUE(in.ready());
    in.automate(in.parameter(1), 0.25);
    const auto previous = in.state();
    // The same state, saved bypassed (the framework's marker for true, 2).
    auto bypassed = previous;
    // The bypass marker in the private data is still 3, as the first test found; setting it to 2
    // saves the same state as bypassed.
    ASSERT_EQ(3, bypassed[bypassed.size() - tailSize - 2]);
    bypassed[bypassed.size() - tailSize - 2] = 2;

    // The XML's length, stored least significant byte first in bytes 4 to 7.
    uint32_t textSize = 0;
    for (int i = 0; i < 4; ++i)
        textSize |= (uint32_t)previous[4 + (size_t)i] << (8 * i);
    // The XML text itself starts at byte 8.
    const std::string text(previous.begin() + 8, previous.begin() + 8 + textSize);
    ASSERT_EQ('<', text.front());
    // A wrong root element, half the real text, no text, and 64 bytes of junk.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"another root element", "<Other/>"},
        {"the text cut in half", text.substr(0, text.size() / 2)},
        {"no text", ""},
        {"junk", std::string(64, '\x7f')},
    };
    // Each refused text is tried once with the bypassed trailer and once with no trailer.
    for (const auto& [what, junk] : refused)
        for (bool trailer : {true, false})
        {
            SCOPED_TRACE(what + (trailer ? ", saved bypassed" : ", no trailer"));
            // Refused, even though a well-formed trailer follows.
            EXPECT_EQ(kResultFalse, in.load(withInstrument(bypassed, xmlBlob(junk), trailer)));
            // The state, bypass included, is as before.
            EXPECT_EQ(previous, in.state());
            // The note still sounds, so the bypass from the refused state was not taken.
            EXPECT_GT(in.noteSounds(), audible);
        }
    // Taken, the Bypass flag goes with it.
    EXPECT_EQ(kResultTrue, in.load(bypassed));
    EXPECT_LT(in.noteSounds(), audible);
    // Loading `previous` again undoes the bypass.
    EXPECT_EQ(kResultTrue, in.load(previous));
    EXPECT_GT(in.noteSounds(), audible);
}
} // namespace
