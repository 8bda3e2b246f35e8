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

    // The framework's controllers of ours that a host has connected, by the
    // address the framework sends in its handshake message: the lock is
    // held while a component acts on one, so that it cannot go meanwhile.
    static std::mutex& liveLock();
    static bool isConnected(int64 address);

private:
    ~Controller() override;

    Vst::IEditController* edit = nullptr;
    Vst::IEditController2* edit2 = nullptr;
    Vst::IMidiMapping* midi = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::ChannelContext::IInfoListener* channel = nullptr;
    int64 address = 0;
    IConnectionPoint* peer = nullptr; // compared only, never called
};
} // namespace Velk::Vst3
