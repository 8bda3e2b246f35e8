// The edit controller a host gets from our factory: each call checked, then
// forwarded to the framework's controller, which it holds; its editor view
// is checked the same way (Vst3View.h).
#pragma once

#include "plugin/Vst3Sdk.h"
#include "plugin/Vst3Wrapped.h"

#include <atomic>
#include <mutex>

namespace Velk::Vst3
{
class Controller final : private Wrapped,
                         public Vst::IEditController,
                         public Vst::IEditController2,
                         public Vst::IMidiMapping,
                         public CheckedUnits,
                         public Vst::IConnectionPoint,
                         public Vst::ChannelContext::IInfoListener
{
public:
    // Takes over the reference to `inner`, the framework's controller, whose
    // class id is `classId`.
    Controller(FUnknown* inner, const TUID classId);
    bool valid() const;

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPluginBase, IEditController
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API setComponentState(IBStream* state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value,
                                             Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* text,
                                             Vst::ParamValue& value) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) override;
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView(FIDString name) override;

    // IEditController2
    tresult PLUGIN_API setKnobMode(Vst::KnobMode mode) override;
    tresult PLUGIN_API openHelp(TBool onlyCheck) override;
    tresult PLUGIN_API openAboutBox(TBool onlyCheck) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber number,
                                                   Vst::ParamID& id) override;

    // IConnectionPoint
    tresult PLUGIN_API connect(IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
    tresult PLUGIN_API notify(Vst::IMessage* message) override;

    // IInfoListener
    tresult PLUGIN_API setChannelContextInfos(Vst::IAttributeList* list) override;

    // The controllers of ours, by the address the framework's handshake
    // names: the lock is held while a component pairs with one, so that it
    // cannot go meanwhile.
    static std::mutex& liveLock();
    // With the lock held: the controller whose handshake names `address`, if
    // the component `component` (connected to `componentPeer`, or to nothing)
    // may pair with it: connected, paired with no other component, and
    // either connected straight to the component (or the component to it) or
    // sending its handshake now, through what the host connected it to.
    static Controller* pairable(int64 address, const Vst::IConnectionPoint* component,
                                const Vst::IConnectionPoint* componentPeer, uint64 componentId);
    int64 handshakeAddress() const { return address; }
    // With the lock held.
    void pairWith(uint64 componentId) { paired = componentId; }
    // Pairs `controller` with the component of ours that `other` is, if
    // it is one and may take it (for hosts that make no messages). With the
    // components, in Vst3Component.cpp.
    static void pairIfComponent(const Vst::IConnectionPoint* other, Controller& controller);

private:
    ~Controller() override;

    Vst::IEditController* edit = nullptr;
    Vst::IEditController2* edit2 = nullptr;
    Vst::IMidiMapping* midi = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::ChannelContext::IInfoListener* channel = nullptr;
    int64 address = 0;
    // What the host connected this controller to, compared only: the
    // framework's controller talks to it through the relay, never to the
    // host's object itself, which could answer for the framework's classes.
    IConnectionPoint* peer = nullptr;
    class Relay;
    Relay* relay = nullptr;
    uint64 paired = 0; // the component's, once one took this controller
};
} // namespace Velk::Vst3
