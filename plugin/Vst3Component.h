// The component a host gets from our factory: each call checked, then
// forwarded to the framework's component, which it holds and which no host
// reaches. The framework's handshake with its controller passes through
// ours: a component takes only the controller it is connected to.
#pragma once

#include "plugin/Vst3Process.h"
#include "plugin/Vst3Sdk.h"
#include "plugin/Vst3Wrapped.h"

#include <atomic>

class VelkProcessor;

namespace Velk::Vst3
{
class Controller;

class Component final : private Wrapped,
                        public Vst::IComponent,
                        public Vst::IAudioProcessor,
                        public Vst::IConnectionPoint,
                        public CheckedUnits,
                        public Vst::IProcessContextRequirements
{
public:
    // Takes over the reference to `inner`; valid() says whether it has the
    // interfaces of the framework's component.
    explicit Component(FUnknown* inner);
    bool valid() const;

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginBase, IComponent
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                  Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& in, Vst::RoutingInfo& out) override;
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                   TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index,
                                         Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 size) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // IConnectionPoint
    tresult PLUGIN_API connect(IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
    tresult PLUGIN_API notify(Vst::IMessage* message) override;

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    friend class Controller;
    ~Component() override;

    // Hands the framework's component the handshake of `controller`, in a
    // message of ours (the controllers' lock held).
    tresult pairLocked(Controller& controller);

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::IProcessContextRequirements* requirements = nullptr;
    VelkProcessor* processor = nullptr;
    // The peer the host connected, compared only, never called, and the
    // handshake address of the controller paired (both under the
    // controllers' lock).
    IConnectionPoint* peer = nullptr;
    int64 pairedAddress = 0;
    const uint64 id;
    // Between setActive(true) and setActive(false): the setup and the buses
    // are then fixed.
    std::atomic<bool> active{false};
    // The block length the framework prepared for (its own until the host
    // sets one) and the sample size.
    int32 maxBlock = 1024, sampleSize = Vst::kSample32;
    Pieces pieces;
};
} // namespace Velk::Vst3
