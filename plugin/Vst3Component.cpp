/*
 * Wraps the framework's VST3 component in one of ours. Each host call is checked for its arguments
 * and for the active state, then forwarded to the interfaces taken from the inner object when the
 * component is built. A process-wide list of live components, guarded by the controllers' lock,
 * lets a controller find the component it is connected to. Pairing runs through notify, or through
 * Controller::pairIfComponent when a controller connects, and both end in pairLocked. pairLocked
 * hands the framework's component a handshake naming the controller's address and records that
 * address, so a different handshake later is refused. State loading is split so that the
 * instrument's part is applied and confirmed before any trailer.
 */
#include "plugin/Vst3Component.h"
#include "plugin/Vst3Controller.h"
#include "plugin/Vst3Framework.h"
#include "plugin/Vst3Messages.h"
#include "plugin/Vst3State.h"

#include "core/PluginProcessor.h"

#include <algorithm>
#include <vector>

namespace Velk::Vst3
{
namespace
{
// The components of ours (under the controllers' lock).
std::vector<Component*>& components()
{
    // A function-local static, so the list exists before the first component registers. It holds
    // plain pointers: each component adds itself in its constructor and removes itself in its
    // destructor, both under the controllers' lock, which every walk of the list must also hold.
    static std::vector<Component*> all;
    return all;
}

uint64 nextComponentId()
{
    // The atomic increment gives each component a distinct id even when instances are made on
    // several threads. Ids start at 1 because pairing code treats a paired id of 0 as no pairing
    // at all.
    static std::atomic<uint64> next{1};
    return next++;
}
} // namespace

// Each interface is asked of the inner object once, here. valid() treats any null pointer as a
// missing interface, and the methods below call through these pointers without checking them
// again.
Component::Component(FUnknown* innerObject) : Wrapped(innerObject), id(nextComponentId())
{
    component = interfaceOf<Vst::IComponent>(inner);
    audio = interfaceOf<Vst::IAudioProcessor>(inner);
    connection = interfaceOf<Vst::IConnectionPoint>(inner);
    units = interfaceOf<Vst::IUnitInfo>(inner);
    requirements = interfaceOf<Vst::IProcessContextRequirements>(inner);
    // The dynamic_cast leaves processor null for an object that is not a VelkProcessor, which
    // valid() reports. setState reads the processor's parameter tree through this pointer.
    processor = dynamic_cast<VelkProcessor*>(processorOf(inner));
    reserveMidi(inner, Pieces::midiBytes());
    // Registration comes last and under the lock, so a controller walking the list in
    // pairIfComponent only ever meets a component whose interfaces are already taken.
    const std::lock_guard<std::mutex> lock(Controller::liveLock());
    components().push_back(this);
}

Component::~Component()
{
    {
        // The component leaves the list before its interfaces are dropped, so a concurrent
        // pairIfComponent cannot reach a component whose connection pointer is already released.
        const std::lock_guard<std::mutex> lock(Controller::liveLock());
        auto& all = components();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    drop(component);
    drop(audio);
    drop(connection);
    drop(units);
    drop(requirements);
}

bool Component::valid() const
{
    return component != nullptr && audio != nullptr && connection != nullptr && units != nullptr &&
           requirements != nullptr && processor != nullptr;
}

tresult PLUGIN_API Component::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    void* ours = nullptr;
    // FUnknown, IPluginBase and IComponent all resolve to the IComponent base, so every one of
    // them yields the same identity pointer. Any other iid leaves ours null for answer.
    if (same(asked, FUnknown::iid) || same(asked, IPluginBase::iid) || same(asked, Vst::IComponent::iid))
        ours = static_cast<Vst::IComponent*>(this);
    else if (same(asked, Vst::IAudioProcessor::iid))
        ours = static_cast<Vst::IAudioProcessor*>(this);
    else if (same(asked, Vst::IConnectionPoint::iid))
        ours = static_cast<Vst::IConnectionPoint*>(this);
    else if (same(asked, Vst::IUnitInfo::iid))
        ours = static_cast<Vst::IUnitInfo*>(this);
    else if (same(asked, Vst::IProcessContextRequirements::iid))
        ours = static_cast<Vst::IProcessContextRequirements*>(this);
    return answer(ours, obj);
}

uint32 PLUGIN_API Component::addRef()
{
    return countUp();
}

uint32 PLUGIN_API Component::release()
{
    return countDown();
}

tresult PLUGIN_API Component::initialize(FUnknown* context)
{
    return guard(kResultFalse, [&] { return component->initialize(context); });
}

tresult PLUGIN_API Component::terminate()
{
    return guard(kResultFalse, [&] { return component->terminate(); });
}

tresult PLUGIN_API Component::getControllerClassId(TUID classId)
{
    // The inner call writes the class id into the caller's buffer, so a null buffer is refused
    // before the framework is reached.
    if (classId == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return component->getControllerClassId(classId); });
}

tresult PLUGIN_API Component::setIoMode(Vst::IoMode mode)
{
    return guard(kResultFalse, [&] { return component->setIoMode(mode); });
}

int32 PLUGIN_API Component::getBusCount(Vst::MediaType type, Vst::BusDirection dir)
{
    return guard(0, [&] { return component->getBusCount(type, dir); });
}

tresult PLUGIN_API Component::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                         Vst::BusInfo& bus)
{
    return guard(kResultFalse, [&] { return component->getBusInfo(type, dir, index, bus); });
}

tresult PLUGIN_API Component::getRoutingInfo(Vst::RoutingInfo& in, Vst::RoutingInfo& out)
{
    return guard(kResultFalse, [&] { return component->getRoutingInfo(in, out); });
}

tresult PLUGIN_API Component::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                          TBool state)
{
    // Buses are fixed while the component is active, so a change is refused before the framework
    // sees it.
    if (active)
        return kResultFalse;
    return guard(kResultFalse, [&] { return component->activateBus(type, dir, index, state); });
}

tresult PLUGIN_API Component::setActive(TBool state)
{
    return guard(kResultFalse,
                 [&]
                 {
                     const auto result = component->setActive(state);
                     // active follows only changes the framework accepted. A refused
                     // setActive(true) leaves active false, so setupProcessing, activateBus and
                     // setBusArrangements stay open to the host.
                     if (result == kResultTrue)
                         active = state != 0;
                     return result;
                 });
}

tresult PLUGIN_API Component::setState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // The whole host stream is read into memory first. A failed read, or bytes
                     // that checkedState cannot split into an instrument part and a trailer,
                     // answers false before the framework is touched.
                     const auto bytes = readStream(*state);
                     if (!bytes)
                         return kResultFalse;
                     const auto checked = checkedState(*bytes);
                     if (!checked)
                         return kResultFalse;
                     // The instrument replaces its parameter tree when it
                     // takes a state, and leaves it when it refuses one; the
                     // framework answers true either way.
                     const auto before = processor->parameters.state;
                     MemoryStream instrument(checked->instrument);
                     // If the tree object is unchanged after the call, the instrument kept its old
                     // state even though the framework may have answered true. For example, a
                     // state whose bytes the instrument rejects leaves parameters.state as it was,
                     // so the answer is false and the trailer never runs.
                     if (component->setState(&instrument) != kResultTrue ||
                         processor->parameters.state == before)
                         return kResultFalse;
                     // Only then the trailer (the Bypass flag): the framework
                     // would apply it before the instrument had refused.
                     if (checked->trailer.empty())
                         return kResultTrue;
                     // The trailer goes to the framework through a second setState call, and that
                     // call's answer is the final one. An empty trailer has already returned true
                     // without that call.
                     MemoryStream trailer(checked->trailer);
                     return component->setState(&trailer);
                 });
}

tresult PLUGIN_API Component::getState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // The framework takes any answer of the host's stream for
                     // all written.
                     WriteStream written;
                     // The framework writes into a buffer of ours. The host's stream sees the
                     // bytes only after the framework has answered true, and only writeAll decides
                     // whether the whole buffer got through.
                     const auto result = component->getState(&written);
                     if (result != kResultTrue)
                         return result;
                     return writeAll(*state, written.bytes) ? kResultTrue : kResultFalse;
                 });
}

tresult PLUGIN_API Component::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // The counts are checked before matches reads the arrays. For example, numIns 2 with a null
    // inputs pointer is refused with kInvalidArgument, and a negative count is refused the same
    // way.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (active)
        return kResultFalse;
    // The instrument has one arrangement: it is taken, anything else refused
    // (the framework answers its refusals with kResultOk).
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // Accepts only the arrangement already in place. The asked count must equal
                     // the framework's audio bus count in that direction, and each asked
                     // arrangement must equal the current one. For example, with one output bus,
                     // asking for two outputs fails on the count alone.
                     const auto matches =
                         [&](Vst::BusDirection dir, const Vst::SpeakerArrangement* asked, int32 n)
                     {
                         if (n != component->getBusCount(Vst::kAudio, dir))
                             return false;
                         for (int32 i = 0; i < n; ++i)
                         {
                             Vst::SpeakerArrangement now = 0;
                             // A bus whose current arrangement cannot be read counts as a
                             // mismatch, so the whole request is refused.
                             if (audio->getBusArrangement(dir, i, now) != kResultTrue || now != asked[i])
                                 return false;
                         }
                         return true;
                     };
                     return matches(Vst::kInput, inputs, numIns) && matches(Vst::kOutput, outputs, numOuts)
                                ? kResultTrue
                                : kResultFalse;
                 });
}

tresult PLUGIN_API Component::getBusArrangement(Vst::BusDirection dir, int32 index,
                                                Vst::SpeakerArrangement& arr)
{
    return guard(kResultFalse, [&] { return audio->getBusArrangement(dir, index, arr); });
}

tresult PLUGIN_API Component::canProcessSampleSize(int32 size)
{
    return guard(kResultFalse, [&] { return audio->canProcessSampleSize(size); });
}

uint32 PLUGIN_API Component::getLatencySamples()
{
    return guard(0u, [&] { return audio->getLatencySamples(); });
}

tresult PLUGIN_API Component::setupProcessing(Vst::ProcessSetup& setup)
{
    // The framework reallocates what the audio thread uses.
    if (active)
        return kResultFalse;
    // A block length or rate outside what the instrument supports is
    // prepared as the range's nearest end, as the LV2 entry does; longer
    // blocks then come in pieces of it.
    Vst::ProcessSetup checked = setup;
    // For example, a host asking for 0 samples is prepared for 1, and one asking for more than
    // largestBlock is prepared for largestBlock.
    checked.maxSamplesPerBlock = std::clamp(setup.maxSamplesPerBlock, 1, VelkProcessor::largestBlock);
    // The framework converts the rate times the tail to an integer.
    checked.sampleRate = VelkProcessor::supportedRate(setup.sampleRate);
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     // Only the copy is clamped, so the host's own setup struct is left as it was
                     // given.
                     const auto result = audio->setupProcessing(checked);
                     if (result == kResultTrue)
                     {
                         // These are recorded only when the framework accepts. Until then process
                         // uses the initial values, 1024 samples and 32-bit samples, or the last
                         // setup that was accepted.
                         maxBlock = checked.maxSamplesPerBlock;
                         sampleSize = checked.symbolicSampleSize;
                     }
                     return result;
                 });
}

tresult PLUGIN_API Component::setProcessing(TBool state)
{
    return guard(kResultFalse, [&] { return audio->setProcessing(state); });
}

tresult PLUGIN_API Component::process(Vst::ProcessData& data)
{
    // The host's data passes through pieces, together with the block length and sample size the
    // framework was last prepared for.
    return guard(kResultFalse, [&] { return pieces.process(*audio, data, maxBlock, sampleSize); });
}

uint32 PLUGIN_API Component::getTailSamples()
{
    return guard(0u, [&] { return audio->getTailSamples(); });
}

tresult PLUGIN_API Component::connect(IConnectionPoint* other)
{
    // The framework's component would ask the host's object for the
    // framework's controller class, and take whatever answered: it learns
    // its controller from the handshake alone.
    if (other == nullptr)
        return kInvalidArgument;
    const std::lock_guard<std::mutex> lock(Controller::liveLock());
    // One peer at a time: a second connect before a disconnect is refused. The pointer is stored
    // without a reference because it is only ever compared.
    if (peer != nullptr)
        return kResultFalse;
    peer = other;
    return kResultTrue;
}

tresult PLUGIN_API Component::disconnect(IConnectionPoint* other)
{
    {
        const std::lock_guard<std::mutex> lock(Controller::liveLock());
        // Only the current peer can be disconnected. Clearing pairedAddress together with peer
        // lets a later connect pair with a new controller.
        if (other == nullptr || other != peer)
            return kResultFalse;
        peer = nullptr;
        pairedAddress = 0;
    }
    return guard(kResultFalse, [&] { return connection->disconnect(other); });
}

tresult PLUGIN_API Component::notify(Vst::IMessage* message)
{
    // The framework's component reads nothing but the handshake, which names
    // a controller by its address: it is read once, and handed on in a
    // message of ours only for the controller this component is connected
    // to. Other messages come only from the connected peer.
    if (message == nullptr)
        return kResultFalse;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     auto* attributes = message->getAttributes();
                     if (attributes == nullptr)
                         return kResultFalse;
                     int64 address = 0;
                     // A message is a handshake only when it carries an integer under
                     // handshakeKey. That integer is the controller's address.
                     const bool handshake = attributes->getInt(handshakeKey, address) == kResultTrue;
                     const std::lock_guard<std::mutex> lock(Controller::liveLock());
                     // Messages other than the handshake are never forwarded. They are answered
                     // true while a peer is connected and false otherwise.
                     if (!handshake)
                         return peer != nullptr ? kResultTrue : kResultFalse;
                     auto* controller = Controller::pairable(address, this, peer, id);
                     // For example, with no pairing yet, a handshake naming address A that
                     // pairable accepts pairs the component. A second handshake naming A answers
                     // true without sending anything, and one naming another address is refused.
                     if (controller == nullptr || (pairedAddress != 0 && pairedAddress != address))
                         return kResultFalse;
                     return pairedAddress != 0 ? kResultTrue : pairLocked(*controller);
                 });
}

tresult Component::pairLocked(Controller& controller)
{
    // The framework's component receives a message built from the controller's own address, never
    // the host's message.
    HandshakeMessage handshake(controller.handshakeAddress());
    const auto result = connection->notify(&handshake);
    // The pairing is recorded on both sides whatever the framework answered, so the same
    // controller's handshake is not forwarded twice. The framework's answer is still returned.
    pairedAddress = controller.handshakeAddress();
    controller.pairWith(id);
    return result;
}

void Controller::pairIfComponent(const Vst::IConnectionPoint* other, Controller& controller)
{
    guard(0,
          [&]
          {
              const std::lock_guard<std::mutex> lock(Controller::liveLock());
              // Casting our component to IConnectionPoint gives the pointer the host was handed
              // for that interface. Comparing it with other therefore finds the component the host
              // connected straight to this controller. pairable must still confirm that this
              // controller is the one the component would accept.
              for (auto* c : components())
                  if (static_cast<const Vst::IConnectionPoint*>(c) == other && c->pairedAddress == 0 &&
                      Controller::pairable(controller.handshakeAddress(), c, c->peer, c->id) == &controller)
                      c->pairLocked(controller);
              return 0;
          });
}

uint32 PLUGIN_API Component::getProcessContextRequirements()
{
    return guard(0u, [&] { return requirements->getProcessContextRequirements(); });
}
} // namespace Velk::Vst3
