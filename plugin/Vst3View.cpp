#include "plugin/Vst3View.h"
#include "plugin/Vst3Framework.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>

namespace Velk::Vst3
{
namespace
{
// The longest side the editor is asked about: far past its limits, and
// short enough for the framework's float and int arithmetic on sizes.
constexpr int64 longestSide = 1 << 16;

// The content scales taken; others are brought to the nearer end. The
// largest editor at the largest scale still paints into an image whose
// size fits the framework's int arithmetic.
constexpr float smallestScale = 0.5f, largestScale = 4.0f;

// How many of our views are attached with each of the hosts' run loops. The
// framework keeps one list of loops for all its views, and a view that
// leaves a loop takes every view's entry for it out of that list: only the
// last view to leave a loop may tell it so.
std::mutex loopsLock;
std::map<Linux::IRunLoop*, int> viewsOnLoop;

int32 side(int32 from, int32 to)
{
    return (int32)std::clamp<int64>((int64)to - from, 0, longestSide);
}
} // namespace

IPlugView* View::create(Vst::IEditController& edit, FUnknown* framework, FIDString name)
{
    IPlugView* made = edit.createView(name);
    if (made == nullptr)
        return nullptr;
    auto* view = new View(made, framework);
    if (view->scale == nullptr || view->processor == nullptr)
    {
        view->release();
        return nullptr;
    }
    return view;
}

View::View(IPlugView* made, FUnknown* framework) : Wrapped(made), view(made), controller(framework)
{
    scale = interfaceOf<IPlugViewContentScaleSupport>(inner);
    controller->addRef();
    processor = holdProcessor(controller);
    view->setFrame(&frame);
}

View::~View()
{
    // A host that lets go of an attached view still gets its run loop back.
    if (isAttached)
        removed();
    drop(scale);
    view = nullptr;
    // The editor goes first, while the processor it reads is still held.
    drop(inner);
    drop(processor);
    drop(controller);
    drop(frame.loop);
}

bool View::instanceLives() const
{
    return guard(false, [&] { return processorOf(controller) != nullptr; });
}

bool View::supported(const ViewRect& wanted, ViewRect& result)
{
    ViewRect probe{0, 0, side(wanted.left, wanted.right), side(wanted.top, wanted.bottom)};
    if (guard(kResultFalse, [&] { return view->checkSizeConstraint(&probe); }) != kResultTrue)
        return false;
    const int64 width = (int64)probe.right - probe.left, height = (int64)probe.bottom - probe.top;
    if (width < 1 || height < 1 || width > longestSide || height > longestSide)
        return false;
    const int64 right = (int64)wanted.left + width, bottom = (int64)wanted.top + height;
    if (right > INT32_MAX || bottom > INT32_MAX)
        return false;
    result = {wanted.left, wanted.top, (int32)right, (int32)bottom};
    return true;
}

tresult PLUGIN_API View::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (same(asked, FUnknown::iid) || same(asked, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (same(asked, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    if (*obj == nullptr)
        return kNoInterface;
    countUp();
    return kResultOk;
}

uint32 PLUGIN_API View::addRef()
{
    return countUp();
}

uint32 PLUGIN_API View::release()
{
    return countDown();
}

tresult PLUGIN_API View::isPlatformTypeSupported(FIDString type)
{
    if (type == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return view->isPlatformTypeSupported(type); });
}

tresult PLUGIN_API View::attached(void* parent, FIDString type)
{
    if (parent == nullptr || type == nullptr)
        return kInvalidArgument;
    // Once attached the framework's editor takes a second parent as it
    // comes; once the instance has ended it would make an editor of nothing.
    if (isAttached || !instanceLives())
        return kResultFalse;
    if (frame.host != nullptr)
        frame.loop = guard(static_cast<Linux::IRunLoop*>(nullptr),
                           [&] { return interfaceOf<Linux::IRunLoop>(frame.host); });
    const auto result = guard(kResultFalse, [&] { return view->attached(parent, type); });
    if (result != kResultTrue)
    {
        drop(frame.loop);
        return result;
    }
    isAttached = true;
    if (frame.loop != nullptr)
    {
        const std::lock_guard<std::mutex> lock(loopsLock);
        ++viewsOnLoop[frame.loop];
    }
    return result;
}

tresult PLUGIN_API View::removed()
{
    if (!isAttached)
        return kResultFalse;
    if (frame.loop != nullptr)
    {
        const std::lock_guard<std::mutex> lock(loopsLock);
        frame.loopHidden = --viewsOnLoop[frame.loop] > 0;
        if (!frame.loopHidden)
            viewsOnLoop.erase(frame.loop);
    }
    const auto result = guard(kResultFalse, [&] { return view->removed(); });
    isAttached = false;
    frame.loopHidden = false;
    drop(frame.loop);
    return result;
}

tresult PLUGIN_API View::onWheel(float distance)
{
    return guard(kResultFalse, [&] { return view->onWheel(distance); });
}

tresult PLUGIN_API View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    return guard(kResultFalse, [&] { return view->onKeyDown(key, keyCode, modifiers); });
}

tresult PLUGIN_API View::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    return guard(kResultFalse, [&] { return view->onKeyUp(key, keyCode, modifiers); });
}

tresult PLUGIN_API View::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return view->getSize(size); });
}

tresult PLUGIN_API View::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    // The framework sizes its editor to whatever comes, and paints it
    // into one image of that size.
    ViewRect taken;
    if (!supported(*newSize, taken))
        return kResultFalse;
    return guard(kResultFalse, [&] { return view->onSize(&taken); });
}

tresult PLUGIN_API View::onFocus(TBool state)
{
    return guard(kResultFalse, [&] { return view->onFocus(state); });
}

tresult PLUGIN_API View::setFrame(IPlugFrame* host)
{
    // Null is how a host takes its frame back.
    frame.host = host;
    return kResultTrue;
}

tresult PLUGIN_API View::canResize()
{
    return guard(kResultFalse, [&] { return view->canResize(); });
}

tresult PLUGIN_API View::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    // The framework takes the rectangle's sides in int arithmetic.
    ViewRect taken;
    if (!supported(*rect, taken))
        return kResultFalse;
    *rect = taken;
    return kResultTrue;
}

tresult PLUGIN_API View::setContentScaleFactor(ScaleFactor factor)
{
    // The framework multiplies every size by it and rounds to int.
    if (!std::isfinite(factor) || factor <= 0.0f)
        return kInvalidArgument;
    return guard(kResultFalse, [&]
                 { return scale->setContentScaleFactor(std::clamp(factor, smallestScale, largestScale)); });
}

tresult PLUGIN_API View::Frame::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (same(asked, FUnknown::iid) || same(asked, IPlugFrame::iid))
    {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (same(asked, Linux::IRunLoop::iid) && loopHidden)
        return kNoInterface;
    if (same(asked, Linux::IRunLoop::iid) && loop != nullptr)
    {
        loop->addRef();
        *obj = loop;
        return kResultOk;
    }
    if (host == nullptr)
        return kNoInterface;
    return host->queryInterface(asked, obj);
}

tresult PLUGIN_API View::Frame::resizeView(IPlugView*, ViewRect* newSize)
{
    // The host knows our view, not the framework's that asks.
    if (host == nullptr || newSize == nullptr)
        return kResultFalse;
    return host->resizeView(static_cast<IPlugView*>(&owner), newSize);
}
} // namespace Velk::Vst3
