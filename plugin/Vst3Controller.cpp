/*
 * Wraps the framework's edit controller in the same way Component wraps the component: host calls
 * are checked for finite and normalised values, well-formed text and in-range indexes, then
 * forwarded. Each controller registers its handshake address, which is the framework controller's
 * own pointer, in a live list under liveLock; pairable searches that list when a component
 * receives a handshake. On connect, the framework's controller is given a Relay rather than the
 * host's peer. The relay forwards messages to the host and records on a thread-local which
 * controller is sending, so a component reached during that call can accept the handshake even
 * when the host sits between them. Messages and attribute lists coming from the host are wrapped
 * before the framework reads them.
 */
#include "plugin/Vst3Controller.h"
#include "plugin/Vst3Messages.h"
#include "plugin/Vst3View.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velk::Vst3
{
namespace
{
// One registered controller: the address its handshake names, and the wrapper that answers for it.
// An entry is added in the controller's constructor and removed in its destructor.
struct Live
{
    int64 address;
    Controller* controller;
};

// The address of the controller whose handshake is on its way now, on this
// thread (a host passes messages on as they come).
thread_local int64 sending = 0;

std::vector<Live>& live()
{
    // Read and changed only while liveLock is held, like the components' list.
    static std::vector<Live> controllers;
    return controllers;
}

bool isSurrogate(Vst::TChar c, Vst::TChar first, Vst::TChar last)
{
    // Both ends are inclusive, so 0xD800 and 0xDBFF both count as high surrogates.
    return c >= first && c <= last;
}

// A copy of a host's text of at most 127 units that is well-formed UTF-16:
// the framework's string conversions throw on a lone surrogate.
bool copyText(const Vst::TChar* text, Vst::String128 copy)
{
    size_t n = 0;
    // The loop copies at most 128 units and stops at the terminator. A text of 127 units plus its
    // terminator gives n of 127 and is kept. A text whose first 128 units are all non-zero leaves
    // no room for a terminator and is refused.
    for (; n < 128 && text[n] != 0; ++n)
        copy[n] = text[n];
    if (n == 128)
        return false;
    copy[n] = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // A low surrogate reached here has no high surrogate before it, so it is refused. For
        // example, 0xDE00 on its own fails.
        if (isSurrogate(copy[i], 0xDC00, 0xDFFF))
            return false;
        if (isSurrogate(copy[i], 0xD800, 0xDBFF))
        {
            // A high surrogate must be followed by a low one, and the pair is then skipped as a
            // whole. For example, 0xD83D 0xDE00 passes, while 0xD83D followed by 0x0041, or 0xD83D
            // as the last unit, fails.
            if (i + 1 >= n || !isSurrogate(copy[i + 1], 0xDC00, 0xDFFF))
                return false;
            ++i;
        }
    }
    return true;
}

Vst::ParamValue normalised(Vst::ParamValue v)
{
    // For example, 1.5 becomes 1.0 and -0.2 becomes 0.0. Callers reject non-finite values before
    // calling this.
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

std::mutex& Controller::liveLock()
{
    // A single mutex guards both the controllers' list here and the components' list in the
    // component's code, so a pairing check sees both lists at once.
    static std::mutex lock;
    return lock;
}

Controller* Controller::pairable(int64 handshake, const Vst::IConnectionPoint* component,
                                 const Vst::IConnectionPoint* componentPeer, uint64 componentId)
{
    for (const auto& l : live())
    {
        auto* c = l.controller;
        // A controller qualifies only if its address matches, it has a host peer, and it is either
        // unpaired or already paired with this same component id.
        if (l.address != handshake || c->peer == nullptr || (c->paired != 0 && c->paired != componentId))
            continue;
        // straight means the host connected this controller and this component directly to each
        // other, in either direction.
        const bool straight =
            c->peer == component || componentPeer == static_cast<const Vst::IConnectionPoint*>(c);
        // Otherwise the handshake must be arriving through this controller's relay on the current
        // thread. For example, the host may connect the controller to a proxy P and the component
        // to a proxy Q. Neither link is straight, but while the relay's notify calls P and the
        // host forwards the message to the component on the same thread, sending equals the
        // controller's address and the controller is returned.
        if (straight || sending == handshake)
            return c;
    }
    return nullptr;
}

// What the framework's controller is connected to: it passes the framework's
// messages on to what the host connected, and answers for nothing but
// itself. The framework's object holds it as long as it likes.
class Controller::Relay final : public Vst::IConnectionPoint
{
public:
    Relay(IConnectionPoint* hostPeer, int64 controllerAddress) : host(hostPeer), address(controllerAddress)
    {
        // The relay keeps its own reference to the host's object from construction until detach or
        // destruction.
        host->addRef();
    }

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = same(asked, FUnknown::iid) || same(asked, Vst::IConnectionPoint::iid) ? this : nullptr;
        if (*obj == nullptr)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // The count starts at 1, which is the creator's reference. The relay deletes itself when the
    // count reaches zero.
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override
    {
        const auto left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    // The relay ignores connect and disconnect calls. The host's object given at construction is
    // the relay's only link.
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        // After detach the host's object is gone and every message is refused.
        if (host == nullptr)
            return kResultFalse;
        // The previous value is saved and restored, so a message sent from inside another relay's
        // notify on the same thread leaves the outer controller's address in place afterwards.
        const auto before = sending;
        sending = address;
        const auto result = host->notify(message);
        sending = before;
        return result;
    }

    // The host's object is not called after its disconnect.
    void detach() { drop(host); }

private:
    ~Relay() { drop(host); }

    std::atomic<uint32> refs{1};
    IConnectionPoint* host;
    int64 address;
};

Controller::Controller(FUnknown* innerObject, const TUID classId) : Wrapped(innerObject)
{
    edit = interfaceOf<Vst::IEditController>(inner);
    edit2 = interfaceOf<Vst::IEditController2>(inner);
    midi = interfaceOf<Vst::IMidiMapping>(inner);
    units = interfaceOf<Vst::IUnitInfo>(inner);
    connection = interfaceOf<Vst::IConnectionPoint>(inner);
    channel = interfaceOf<Vst::ChannelContext::IInfoListener>(inner);
    // The framework's controller as its handshake names it: the class id
    // is also the interface id of its own class.
    void* self = nullptr;
    // Asking for the class id returns the framework's own controller object with a reference
    // added. Its pointer becomes the address, and that extra reference is released at once. If the
    // query fails, nothing is registered, address stays unset and valid() is false.
    if (inner->queryInterface(classId, &self) == kResultOk && self != nullptr)
    {
        address = (int64) reinterpret_cast<intptr_t>(self);
        static_cast<FUnknown*>(inner)->release();
        const std::lock_guard<std::mutex> lock(liveLock());
        live().push_back({address, this});
    }
}

Controller::~Controller()
{
    {
        // The controller leaves the list before the relay and interfaces are dropped, so pairable,
        // which runs under the same lock, cannot return a controller that is being destroyed.
        const std::lock_guard<std::mutex> lock(liveLock());
        auto& all = live();
        all.erase(
            std::remove_if(all.begin(), all.end(), [this](const Live& l) { return l.controller == this; }),
            all.end());
    }
    // The relay is detached first: if the framework still holds it, later messages are refused
    // instead of reaching the host's object.
    if (relay != nullptr)
        relay->detach();
    drop(relay);
    drop(edit);
    drop(edit2);
    drop(midi);
    drop(units);
    drop(connection);
    drop(channel);
}

bool Controller::valid() const
{
    // valid() requires all six interfaces and a nonzero handshake address. A zero address would
    // mean this controller never registered for pairing.
    return edit != nullptr && edit2 != nullptr && midi != nullptr && units != nullptr &&
           connection != nullptr && channel != nullptr && address != 0;
}

tresult PLUGIN_API Controller::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    void* ours = nullptr;
    // FUnknown, IPluginBase and IEditController resolve to the same IEditController base, so they
    // share one identity pointer.
    if (same(asked, FUnknown::iid) || same(asked, IPluginBase::iid) || same(asked, Vst::IEditController::iid))
        ours = static_cast<Vst::IEditController*>(this);
    else if (same(asked, Vst::IEditController2::iid))
        ours = static_cast<Vst::IEditController2*>(this);
    else if (same(asked, Vst::IMidiMapping::iid))
        ours = static_cast<Vst::IMidiMapping*>(this);
    else if (same(asked, Vst::IUnitInfo::iid))
        ours = static_cast<Vst::IUnitInfo*>(this);
    else if (same(asked, Vst::IConnectionPoint::iid))
        ours = static_cast<Vst::IConnectionPoint*>(this);
    else if (same(asked, Vst::ChannelContext::IInfoListener::iid))
        ours = static_cast<Vst::ChannelContext::IInfoListener*>(this);
    return answer(ours, obj);
}

uint32 PLUGIN_API Controller::addRef()
{
    return countUp();
}

uint32 PLUGIN_API Controller::release()
{
    return countDown();
}

tresult PLUGIN_API Controller::initialize(FUnknown* context)
{
    return guard(kResultFalse, [&] { return edit->initialize(context); });
}

tresult PLUGIN_API Controller::terminate()
{
    return guard(kResultFalse, [&] { return edit->terminate(); });
}

tresult PLUGIN_API Controller::setComponentState(IBStream* state)
{
    return guard(kResultFalse, [&] { return edit->setComponentState(state); });
}

tresult PLUGIN_API Controller::setState(IBStream* state)
{
    return guard(kResultFalse, [&] { return edit->setState(state); });
}

tresult PLUGIN_API Controller::getState(IBStream* state)
{
    return guard(kResultFalse, [&] { return edit->getState(state); });
}

int32 PLUGIN_API Controller::getParameterCount()
{
    return guard(0, [&] { return edit->getParameterCount(); });
}

tresult PLUGIN_API Controller::getParameterInfo(int32 index, Vst::ParameterInfo& info)
{
    // The count is asked again on every call, so the index is checked against the framework's
    // current list. For example, an index of -1 or of the count itself is refused.
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // The SDK's list of parameters throws on an index outside it.
                     if (index < 0 || index >= edit->getParameterCount())
                         return kInvalidArgument;
                     return edit->getParameterInfo(index, info);
                 });
}

tresult PLUGIN_API Controller::getParamStringByValue(Vst::ParamID id, Vst::ParamValue value,
                                                     Vst::String128 text)
{
    // A finite value is clamped before the framework formats it. For example, 2.0 is shown as the
    // text for 1.0.
    if (text == nullptr || !std::isfinite(value))
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return edit->getParamStringByValue(id, normalised(value), text); });
}

tresult PLUGIN_API Controller::getParamValueByString(Vst::ParamID id, Vst::TChar* text,
                                                     Vst::ParamValue& value)
{
    // The framework reads a terminated, well-formed local copy and never the host's buffer.
    Vst::String128 copy;
    if (text == nullptr || !copyText(text, copy))
        return kInvalidArgument;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     Vst::ParamValue read = 0;
                     const auto result = edit->getParamValueByString(id, copy, read);
                     // A non-finite result is refused, and a finite one is clamped before it
                     // reaches the host. For example, 1.3 is written back as 1.0.
                     if (result != kResultTrue || !std::isfinite(read))
                         return kResultFalse;
                     value = normalised(read);
                     return kResultTrue;
                 });
}

Vst::ParamValue PLUGIN_API Controller::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value)
{
    // A non-finite value, going in or coming out, is answered as 0.0.
    if (!std::isfinite(value))
        return 0.0;
    const auto plain = guard(0.0, [&] { return edit->normalizedParamToPlain(id, normalised(value)); });
    return std::isfinite(plain) ? plain : 0.0;
}

Vst::ParamValue PLUGIN_API Controller::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain)
{
    if (!std::isfinite(plain))
        return 0.0;
    // The plain value goes through unclamped, because its range belongs to the parameter. Only the
    // normalised result is clamped.
    const auto value = guard(0.0, [&] { return edit->plainParamToNormalized(id, plain); });
    return std::isfinite(value) ? normalised(value) : 0.0;
}

Vst::ParamValue PLUGIN_API Controller::getParamNormalized(Vst::ParamID id)
{
    return guard(0.0, [&] { return edit->getParamNormalized(id); });
}

tresult PLUGIN_API Controller::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    // Stored as it comes by the framework's parameters: what is no
    // normalised value is never stored.
    if (!std::isfinite(value))
        return kInvalidArgument;
    // For example, 1.2 is stored as 1.0. A NaN or an infinity is refused before the framework is
    // reached.
    return guard(kResultFalse, [&] { return edit->setParamNormalized(id, normalised(value)); });
}

tresult PLUGIN_API Controller::setComponentHandler(Vst::IComponentHandler* handler)
{
    return guard(kResultFalse, [&] { return edit->setComponentHandler(handler); });
}

IPlugView* PLUGIN_API Controller::createView(FIDString name)
{
    return guard(static_cast<IPlugView*>(nullptr), [&] { return View::create(*edit, inner, name); });
}

tresult PLUGIN_API Controller::setKnobMode(Vst::KnobMode mode)
{
    return guard(kResultFalse, [&] { return edit2->setKnobMode(mode); });
}

tresult PLUGIN_API Controller::openHelp(TBool onlyCheck)
{
    return guard(kResultFalse, [&] { return edit2->openHelp(onlyCheck); });
}

tresult PLUGIN_API Controller::openAboutBox(TBool onlyCheck)
{
    return guard(kResultFalse, [&] { return edit2->openAboutBox(onlyCheck); });
}

tresult PLUGIN_API Controller::getMidiControllerAssignment(int32 bus, int16 midiChannel,
                                                           Vst::CtrlNumber number, Vst::ParamID& id)
{
    // The framework indexes its table with the channel and the number.
    if (bus != 0 || midiChannel < 0 || midiChannel >= 16 || number < 0 || number >= Vst::kCountCtrlNumber)
        return kResultFalse;
    return guard(kResultFalse,
                 [&] { return midi->getMidiControllerAssignment(bus, midiChannel, number, id); });
}

tresult PLUGIN_API Controller::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    {
        // peer is set before the framework connects, because pairable skips controllers with no
        // peer. A handshake sent from inside the framework's connect must find this controller
        // already eligible.
        const std::lock_guard<std::mutex> lock(liveLock());
        if (peer != nullptr)
            return kResultFalse;
        peer = other;
    }
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // Not under the lock: the framework's handshake may
                     // reach a component of ours, which takes it.
                     auto* made = new Relay(other, address);
                     // The framework's controller is connected to the relay, never to the host's
                     // object itself.
                     const auto result = connection->connect(made);
                     if (result != kResultTrue)
                     {
                         // On failure the relay is detached and the creator's reference released.
                         // peer is cleared under the lock so a later connect can try again.
                         made->detach();
                         made->release();
                         const std::lock_guard<std::mutex> lock(liveLock());
                         peer = nullptr;
                         return result;
                     }
                     // The relay is kept only after success, holding the creator's reference.
                     // disconnect or the destructor gives that reference up.
                     relay = made;
                     // A host that makes no messages for the framework still
                     // pairs a component of ours connected straight here.
                     pairIfComponent(other, *this);
                     return result;
                 });
}

tresult PLUGIN_API Controller::disconnect(IConnectionPoint* other)
{
    {
        const std::lock_guard<std::mutex> lock(liveLock());
        // Only the current peer can be disconnected. Clearing it under the lock stops pairable
        // from choosing this controller from now on.
        if (other == nullptr || other != peer)
            return kResultFalse;
        peer = nullptr;
    }
    // With no relay, the framework was never connected, so the host's disconnect succeeds without
    // reaching it.
    if (relay == nullptr)
        return kResultTrue;
    // The relay is detached before the framework is told, so nothing the framework sends during or
    // after its disconnect reaches the host's object.
    relay->detach();
    const auto result = guard(kResultFalse, [&] { return connection->disconnect(relay); });
    drop(relay);
    return result;
}

tresult PLUGIN_API Controller::notify(Vst::IMessage* message)
{
    // The SDK's controller compares the message's id and reads its
    // attributes without looking.
    if (message == nullptr || peer == nullptr)
        return kResultFalse;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // A message with no id or no attributes is refused here. Any other message
                     // reaches the framework only inside a CheckedMessage.
                     if (message->getMessageID() == nullptr || message->getAttributes() == nullptr)
                         return kResultFalse;
                     CheckedMessage checked(*message);
                     return connection->notify(&checked);
                 });
}

tresult PLUGIN_API Controller::setChannelContextInfos(Vst::IAttributeList* list)
{
    // The framework reads the track's name from the host's list into room
    // of its own, and takes it to end there.
    return guard(kResultFalse,
                 [&]
                 {
                     // A null list is passed on unchanged.
                     if (list == nullptr)
                         return channel->setChannelContextInfos(list);
                     // Any other list reaches the framework only through a CheckedAttributes
                     // wrapper, never directly.
                     CheckedAttributes checked(*list);
                     return channel->setChannelContextInfos(&checked);
                 });
}
} // namespace Velk::Vst3
