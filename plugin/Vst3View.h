// The editor view a host gets from our controller: each call checked, then
// forwarded to the framework's view, which it holds together with the
// processor that the editor draws, so that the editor never outlives it.
#pragma once

#include "plugin/Vst3Sdk.h"
#include "plugin/Vst3Wrapped.h"

namespace Velk::Vst3
{
class View final : private Wrapped, public IPlugView, public IPlugViewContentScaleSupport
{
public:
    // The view `edit` (the framework's controller, `framework` as itself)
    // makes for `name`, wrapped; null when it makes none.
    static IPlugView* create(Vst::IEditController& edit, FUnknown* framework, FIDString name);

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // IPlugView
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float distance) override;
    tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API getSize(ViewRect* size) override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API onFocus(TBool state) override;
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

private:
    // What the framework's view sees as its frame: the host's, except that
    // a resize names our view, not the framework's, and the run loop it
    // detaches from is the one it attached to, whatever frame the host has
    // set since, and none while another of our views stays on it.
    class Frame final : public IPlugFrame
    {
    public:
        explicit Frame(View& of) : owner(of) {}

        tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        tresult PLUGIN_API resizeView(IPlugView* framework, ViewRect* newSize) override;

        IPlugFrame* host = nullptr;
        Linux::IRunLoop* loop = nullptr; // with a reference, while attached
        bool loopHidden = false;         // while another view stays on the loop

    private:
        View& owner;
    };

    View(IPlugView* inner, FUnknown* framework);
    ~View() override;

    // Whether the instance that made the view is still there.
    bool instanceLives() const;
    // The size the editor takes nearest `wanted`, placed at its corner;
    // false when the editor cannot say or the result does not fit.
    bool supported(const ViewRect& wanted, ViewRect& result);

    IPlugView* view = nullptr;
    IPlugViewContentScaleSupport* scale = nullptr;
    FUnknown* controller = nullptr; // the framework's, with a reference
    FUnknown* processor = nullptr;  // what keeps the processor alive, with a reference
    Frame frame{*this};
    bool isAttached = false;
};
} // namespace Velk::Vst3
