#include "plugin/Vst3Component.h"
#include "plugin/Vst3Controller.h"
#include "plugin/Vst3Framework.h"
#include "plugin/Vst3State.h"

#include "core/PluginProcessor.h"

#include <algorithm>

namespace Velk::Vst3
{
Component::Component(FUnknown* innerObject) : Wrapped(innerObject)
{
    component = interfaceOf<Vst::IComponent>(inner);
    audio = interfaceOf<Vst::IAudioProcessor>(inner);
    connection = interfaceOf<Vst::IConnectionPoint>(inner);
    units = interfaceOf<Vst::IUnitInfo>(inner);
    requirements = interfaceOf<Vst::IProcessContextRequirements>(inner);
    processor = dynamic_cast<VelkProcessor*>(processorOf(inner));
    reserveMidi(inner, Pieces::midiBytes());
}

Component::~Component()
{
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
    // Anything else is the framework's: its handshake between its
    // component and its controller asks for its own classes.
    return answer(ours, asked, obj);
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
    return guard(kResultFalse, [&] { return component->activateBus(type, dir, index, state); });
}

tresult PLUGIN_API Component::setActive(TBool state)
{
    return guard(kResultFalse, [&] { return component->setActive(state); });
}

tresult PLUGIN_API Component::setState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     const auto bytes = readStream(*state);
                     if (!bytes)
                         return kResultFalse;
                     const auto checked = checkedState(*bytes);
                     if (!checked)
                         return kResultFalse;
                     // The instrument replaces its parameter tree when it
                     // takes a state, and leaves it when it refuses one.
                     const auto before = processor->parameters.state;
                     MemoryStream stream(*checked);
                     const auto result = component->setState(&stream);
                     return result == kResultTrue && processor->parameters.state != before ? kResultTrue
                                                                                           : kResultFalse;
                 });
}

tresult PLUGIN_API Component::getState(IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return component->getState(state); });
}

tresult PLUGIN_API Component::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return audio->setBusArrangements(inputs, numIns, outputs, numOuts); });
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
    // A block length or rate outside what the instrument supports is
    // prepared as the range's nearest end, as the LV2 entry does; longer
    // blocks then come in pieces of it.
    Vst::ProcessSetup checked = setup;
    checked.maxSamplesPerBlock = std::clamp(setup.maxSamplesPerBlock, 1, VelkProcessor::largestBlock);
    // The framework converts the rate times the tail to an integer.
    checked.sampleRate = VelkProcessor::supportedRate(setup.sampleRate);
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     const auto result = audio->setupProcessing(checked);
                     if (result == kResultTrue)
                     {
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
    return guard(kResultFalse, [&] { return pieces.process(*audio, data, maxBlock, sampleSize); });
}

uint32 PLUGIN_API Component::getTailSamples()
{
    return guard(0u, [&] { return audio->getTailSamples(); });
}

tresult PLUGIN_API Component::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    if (peer != nullptr)
        return kResultFalse;
    peer = other;
    return guard(kResultFalse, [&] { return connection->connect(other); });
}

tresult PLUGIN_API Component::disconnect(IConnectionPoint* other)
{
    if (other == nullptr || other != peer)
        return kResultFalse;
    peer = nullptr;
    return guard(kResultFalse, [&] { return connection->disconnect(other); });
}

tresult PLUGIN_API Component::notify(Vst::IMessage* message)
{
    // The framework's component takes the address its controller's handshake
    // carries for a controller of its own: only a connected controller of
    // ours is taken, which may come before the host connects the component
    // to it; anything else comes only from the connected peer.
    if (message == nullptr)
        return kResultFalse;
    return guard(kResultFalse,
                 [&]() -> tresult
                 {
                     auto* attributes = message->getAttributes();
                     if (attributes == nullptr)
                         return kResultFalse;
                     const std::lock_guard<std::mutex> lock(Controller::liveLock());
                     int64 address = 0;
                     const bool handshake =
                         attributes->getInt("JuceVST3EditController", address) == kResultTrue;
                     if (handshake ? !Controller::isConnected(address) : peer == nullptr)
                         return kResultFalse;
                     return connection->notify(message);
                 });
}

uint32 PLUGIN_API Component::getProcessContextRequirements()
{
    return guard(0u, [&] { return requirements->getProcessContextRequirements(); });
}
} // namespace Velk::Vst3
