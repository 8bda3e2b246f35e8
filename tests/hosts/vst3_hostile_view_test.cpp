// A hostile VST3 host's attacks on the editor's view: sizes no editor can
// take, scales that are no number, frames that change under it, calls out
// of order and an instance that ends while its view lives on. Each attack
// runs in a process of its own (a crash there fails only its row), on the
// display the test is given, with a run loop of the host's that the view
// must leave as it found it. Only the SDK's headers and Xlib are used.
#include <X11/Xlib.h>
// Xlib's macros would rename what the test framework declares.
#undef Bool
#undef Status
#undef None

#include <gtest/gtest.h>

#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>
#include <poll.h>

// The SDK's interfaces are released, never deleted through: they have no
// virtual destructor, by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)
DEF_CLASS_IID(Linux::IRunLoop)
DEF_CLASS_IID(Linux::IEventHandler)
DEF_CLASS_IID(Linux::ITimerHandler)
namespace Vst
{
DEF_CLASS_IID(IComponent)
DEF_CLASS_IID(IEditController)
DEF_CLASS_IID(IConnectionPoint)
DEF_CLASS_IID(IHostApplication)
} // namespace Vst
} // namespace Steinberg

namespace
{
using namespace Steinberg;

bool same(const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual(a, b);
}

// The modern view, which the editor opens with: its own size, and the
// editor's limits of half and double that at its ratio.
constexpr double viewWidth = 1280, viewHeight = 888;

int64 widthOf(const ViewRect& r)
{
    return (int64)r.right - r.left;
}

int64 heightOf(const ViewRect& r)
{
    return (int64)r.bottom - r.top;
}

std::string text(const ViewRect& r)
{
    return std::to_string(widthOf(r)) + " x " + std::to_string(heightOf(r));
}

// Whether the editor can be `r` in a host's pixels at the content scale
// `scale` (a pixel of rounding either way).
bool supported(const ViewRect& r, double scale = 1.0)
{
    const double w = (double)widthOf(r), h = (double)heightOf(r);
    return w >= viewWidth / 2 * scale - 1 && w <= viewWidth * 2 * scale + 1 &&
           h >= viewHeight / 2 * scale - 1 && h <= viewHeight * 2 * scale + 1 &&
           std::abs(w / h - viewWidth / viewHeight) < 0.01;
}

class Host final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        *obj = same(asked, FUnknown::iid) || same(asked, Vst::IHostApplication::iid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char hostName[] = "Hostile";
        std::copy(hostName, hostName + sizeof(hostName), name);
        return kResultTrue;
    }
    // The component and the controller pair without messages of the host's.
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

// The host's run loop: the file descriptors the plug-in gives it, watched
// while the host runs it. Once the host has ended it, nothing of the
// plug-in's may be left in it and nothing may call it.
class RunLoop final : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        *obj = same(asked, FUnknown::iid) || same(asked, Linux::IRunLoop::iid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        lateCalls += ended ? 1 : 0;
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        lateCalls += ended ? 1 : 0;
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                      [handler](const Watch& w) { return w.handler == handler; }),
                       handlers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        lateCalls += ended ? 1 : 0;
        if (handler == nullptr)
            return kInvalidArgument;
        timers.push_back({handler, std::max<Linux::TimerInterval>(ms, 1), Clock::now()});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        lateCalls += ended ? 1 : 0;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [handler](const Timer& t) { return t.handler == handler; }),
                     timers.end());
        return kResultTrue;
    }

    // Runs the loop for `seconds`: the editor's timers and repaints come
    // through the descriptors.
    void run(double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until)
        {
            std::vector<pollfd> fds;
            for (const auto& w : handlers)
                fds.push_back({w.fd, POLLIN, 0});
            poll(fds.data(), fds.size(), 5);
            for (const auto& ready : fds)
                if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& w : std::vector<Watch>(handlers))
                        if (w.fd == ready.fd && isWatched(w))
                            w.handler->onFDIsSet(w.fd);
            for (size_t i = 0; i < timers.size(); ++i)
                if (Clock::now() - timers[i].last >= std::chrono::milliseconds(timers[i].ms))
                {
                    timers[i].last = Clock::now();
                    timers[i].handler->onTimer();
                }
        }
    }

    size_t watched() const { return handlers.size() + timers.size(); }

    // The host ends the loop; what the plug-in left in it is returned.
    size_t end()
    {
        ended = true;
        return watched();
    }

    int lateCalls = 0;

private:
    using Clock = std::chrono::steady_clock;
    struct Watch
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval ms;
        Clock::time_point last;
    };

    bool isWatched(const Watch& w) const
    {
        return std::any_of(handlers.begin(), handlers.end(),
                           [&](const Watch& h) { return h.handler == w.handler && h.fd == w.fd; });
    }

    std::vector<Watch> handlers;
    std::vector<Timer> timers;
    bool ended = false;
};

// The host's frame around the view, with its run loop.
class Frame final : public IPlugFrame
{
public:
    explicit Frame(RunLoop& runLoop) : loop(runLoop) {}

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        *obj = nullptr;
        if (same(asked, FUnknown::iid) || same(asked, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (same(asked, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(&loop);
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API resizeView(IPlugView* asking, ViewRect* newSize) override
    {
        ++resizes;
        if (asking != view || newSize == nullptr)
            ++strangers;
        return kResultTrue;
    }

    IPlugView* view = nullptr; // the view the host knows
    int resizes = 0, strangers = 0;

private:
    RunLoop& loop;
};

// The host's window the view is put in.
class Parent
{
public:
    Parent() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, 0);
    }
    ~Parent()
    {
        if (display == nullptr)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    void* handle() const { return reinterpret_cast<void*>(window); }
    bool ready() const { return display != nullptr; }

private:
    Display* display;
    Window window = 0;
};

template <typename I> I* as(FUnknown* object)
{
    void* p = nullptr;
    if (object == nullptr || object->queryInterface(I::iid, &p) != kResultOk)
        return nullptr;
    return static_cast<I*>(p);
}

IPluginFactory* factory()
{
    static IPluginFactory* made = []() -> IPluginFactory*
    {
        void* m = dlopen(VELK_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (m == nullptr)
            return nullptr;
        if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m, "ModuleEntry")))
            entry(m);
        auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(m, "GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }();
    return made;
}

// One instance: a connected component and controller.
class Plugin
{
public:
    Plugin()
    {
        auto* f = factory();
        if (f == nullptr)
            return;
        for (int32 i = 0; i < f->countClasses(); ++i)
        {
            PClassInfo info{};
            f->getClassInfo(i, &info);
            void* made = nullptr;
            if (std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                f->createInstance(info.cid, Vst::IComponent::iid, &made) == kResultOk)
                component = static_cast<Vst::IComponent*>(made);
            else if (std::strcmp(info.category, kVstComponentControllerClass) == 0 &&
                     f->createInstance(info.cid, Vst::IEditController::iid, &made) == kResultOk)
                controller = static_cast<Vst::IEditController*>(made);
        }
        if (component == nullptr || controller == nullptr)
            return;
        static Host host;
        component->initialize(&host);
        controller->initialize(&host);
        componentPoint = as<Vst::IConnectionPoint>(component);
        controllerPoint = as<Vst::IConnectionPoint>(controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }
    ~Plugin() { end(true); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ready() const { return componentPoint != nullptr && controllerPoint != nullptr; }

    // The host ends the instance: the controller first, or the component.
    void end(bool controllerFirst)
    {
        if (!ready())
            return;
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        componentPoint->release();
        controllerPoint->release();
        componentPoint = controllerPoint = nullptr;
        const auto endController = [this]
        {
            controller->terminate();
            controller->release();
        };
        const auto endComponent = [this]
        {
            component->terminate();
            component->release();
        };
        controllerFirst ? (endController(), endComponent()) : (endComponent(), endController());
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;

private:
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// Everything a host has while it shows the editor.
struct Session
{
    Parent parent;
    RunLoop loop;
    Frame frame{loop};
    Plugin plugin;
    IPlugView* view = nullptr;

    Session()
    {
        if (parent.ready() && plugin.ready())
            view = plugin.controller->createView(Vst::ViewType::kEditor);
        frame.view = view;
    }
    ~Session()
    {
        if (view != nullptr)
            view->release();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    tresult attach() { return view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID); }

    // The host shows the view as hosts do: frame, attach, a while of its loop.
    bool open()
    {
        view->setFrame(&frame);
        const bool shown = attach() == kResultTrue;
        loop.run(0.3);
        return shown;
    }

    ViewRect size()
    {
        ViewRect r;
        if (view->getSize(&r) != kResultTrue)
            r = {0, 0, -1, -1};
        return r;
    }
};

// An attack: what the host does, and what is wrong afterwards ("" if nothing).
struct Attack
{
    const char* name;
    std::function<std::string(Session&)> run;
};

std::string expect(bool good, const std::string& what)
{
    return good ? "" : what + "; ";
}

std::string sizeIsSupported(Session& s, double scale = 1.0)
{
    const auto r = s.size();
    return expect(supported(r, scale), "the view is " + text(r));
}

// A huge size, then the loop: the repaint must find an editor it can paint.
std::string hugeSizeShown(Session& s, ViewRect asked)
{
    std::string wrong = expect(s.open(), "the view did not open");
    s.view->onSize(&asked);
    s.loop.run(1.0);
    return wrong + sizeIsSupported(s);
}

// A content scale, then the loop: a number that is no scale changes nothing
// (`taken` 0); the rest are brought to what the editor draws at.
Attack scaled(const char* name, float factor, double taken)
{
    return {name, [factor, taken](Session& s)
            {
                std::string wrong = expect(s.open(), "the view did not open");
                IPlugViewContentScaleSupport* scale = as<IPlugViewContentScaleSupport>(s.view);
                if (scale == nullptr)
                    return wrong + "no content scale support";
                const auto before = s.size();
                scale->setContentScaleFactor(factor);
                scale->release();
                s.loop.run(0.5);
                if (taken > 0)
                    return wrong + sizeIsSupported(s, taken);
                const auto after = s.size();
                return wrong +
                       expect(widthOf(after) == widthOf(before) && heightOf(after) == heightOf(before),
                              "the view went from " + text(before) + " to " + text(after));
            }};
}

// The instance ends with the view attached; the host goes on running its
// loop and asking the view, then closes it.
Attack endedWhileShown(const char* name, bool controllerFirst)
{
    return {name, [controllerFirst](Session& s)
            {
                std::string wrong = expect(s.open(), "the view did not open");
                s.plugin.end(controllerFirst);
                s.loop.run(1.0);
                wrong += sizeIsSupported(s);
                ViewRect asked{0, 0, 900, 900};
                s.view->checkSizeConstraint(&asked);
                s.view->onSize(&asked);
                s.view->canResize();
                s.loop.run(0.3);
                s.view->removed();
                return wrong;
            }};
}

// The host takes its frame back, or gives another, before removing the
// view, then ends the loop it attached the view with.
Attack frameChanged(const char* name, bool toAnother)
{
    return {name, [toAnother](Session& s)
            {
                std::string wrong = expect(s.open(), "the view did not open");
                RunLoop otherLoop;
                Frame other(otherLoop);
                other.view = s.view;
                s.view->setFrame(toAnother ? &other : nullptr);
                s.view->removed();
                const auto left = s.loop.end() + otherLoop.end();
                s.view->release();
                s.view = nullptr;
                return wrong + expect(left == 0, std::to_string(left) + " handlers left in the loops") +
                       expect(s.loop.lateCalls + otherLoop.lateCalls == 0,
                              "a loop was called after it ended");
            }};
}

std::vector<Attack> attacks()
{
    const auto big = std::numeric_limits<int32>::max(), small = std::numeric_limits<int32>::min();
    return {
        {"HugeSize",
         [](Session& s) {
             return hugeSizeShown(s, {0, 0, 30000, 30000});
         }},
        {"SizeSpanningTheIntRange",
         [=](Session& s) {
             return hugeSizeShown(s, {small, small, big, big});
         }},
        {"HugeSizeBeforeAttached",
         [](Session& s)
         {
             s.view->setFrame(&s.frame);
             ViewRect asked{0, 0, 30000, 30000};
             s.view->onSize(&asked);
             std::string wrong = expect(s.attach() == kResultTrue, "the view did not open");
             s.loop.run(1.0);
             return wrong + sizeIsSupported(s);
         }},
        {"ConstraintSpanningTheIntRange",
         [=](Session& s)
         {
             std::string wrong = expect(s.open(), "the view did not open");
             ViewRect asked{small, small, big, big};
             const bool taken = s.view->checkSizeConstraint(&asked) == kResultTrue;
             wrong += expect(!taken || (asked.left == small && asked.top == small && supported(asked)),
                             "the constraint gave " + text(asked));
             return wrong + sizeIsSupported(s);
         }},
        scaled("ScaleNaN", std::numeric_limits<float>::quiet_NaN(), 0),
        scaled("ScaleInfinite", std::numeric_limits<float>::infinity(), 0),
        scaled("ScaleNegative", -2.0f, 0),
        scaled("ScaleZero", 0.0f, 0),
        scaled("ScaleHuge", 1e30f, 4.0),
        scaled("ScaleTiny", 1e-30f, 0.5),
        endedWhileShown("InstanceEndsWhileShownControllerFirst", true),
        endedWhileShown("InstanceEndsWhileShownComponentFirst", false),
        {"InstanceEndsBeforeAttached",
         [](Session& s)
         {
             s.view->setFrame(&s.frame);
             s.plugin.end(true);
             const bool shown = s.attach() == kResultTrue;
             s.loop.run(0.5);
             if (shown)
                 s.view->removed();
             return expect(!shown, "the view of an ended instance was attached");
         }},
        {"InstanceEndsNeverAttached",
         [](Session& s)
         {
             s.plugin.end(false);
             ViewRect r;
             s.view->getSize(&r);
             s.view->canResize();
             s.view->release();
             s.view = nullptr;
             return std::string();
         }},
        {"AttachedAgainAfterTheInstanceEnds",
         [](Session& s)
         {
             std::string wrong = expect(s.open(), "the view did not open");
             s.view->removed();
             s.plugin.end(true);
             const bool shown = s.attach() == kResultTrue;
             s.loop.run(0.5);
             if (shown)
                 s.view->removed();
             return wrong + expect(!shown, "the view of an ended instance was attached");
         }},
        frameChanged("FrameTakenBackBeforeRemoved", false),
        frameChanged("FrameChangedWhileAttached", true),
        {"TwoViewsOnOneLoop",
         [](Session& s)
         {
             // A second instance's editor in another window of the same host.
             Parent otherWindow;
             Frame otherFrame(s.loop);
             Plugin otherPlugin;
             IPlugView* other = otherPlugin.controller->createView(Vst::ViewType::kEditor);
             if (other == nullptr)
                 return std::string("no second view");
             otherFrame.view = other;
             std::string wrong = expect(s.open(), "the view did not open");
             other->setFrame(&otherFrame);
             wrong +=
                 expect(other->attached(otherWindow.handle(), kPlatformTypeX11EmbedWindowID) == kResultTrue,
                        "the second view did not open");
             s.loop.run(0.3);
             s.view->removed();
             wrong += expect(s.loop.watched() > 0, "the loop no longer serves the open editor");
             s.loop.run(0.3);
             other->removed();
             other->release();
             return wrong + expect(s.loop.end() == 0, "handlers left in the loop");
         }},
    };
}

// Calls out of order and null arguments, which the framework's view
// answered well already: each is refused or harmless, and the view then
// opens and closes as before, leaving the host's loop as it found it.
std::string opensAndCloses(Session& s)
{
    std::string wrong = expect(s.open(), "the view did not open afterwards");
    wrong += sizeIsSupported(s);
    s.view->removed();
    return wrong + expect(s.loop.end() == 0, "handlers left in the loop");
}

std::vector<Attack> strangeCalls()
{
    return {
        {"RemovedBeforeAttached",
         [](Session& s)
         {
             s.view->removed();
             return opensAndCloses(s);
         }},
        {"RemovedTwice",
         [](Session& s)
         {
             s.open();
             s.view->removed();
             s.view->removed();
             return opensAndCloses(s);
         }},
        {"AttachedTwice",
         [](Session& s)
         {
             s.open();
             Parent other;
             const bool again =
                 s.view->attached(other.handle(), kPlatformTypeX11EmbedWindowID) == kResultTrue;
             s.loop.run(0.3);
             s.view->removed();
             return expect(!again, "attached to a second parent") +
                    expect(s.loop.end() == 0, "handlers left in the loop");
         }},
        {"SizedWhileRemoved",
         [](Session& s)
         {
             s.open();
             s.view->removed();
             ViewRect asked{0, 0, 30000, 30000};
             s.view->onSize(&asked);
             return opensAndCloses(s);
         }},
        {"NullArguments",
         [](Session& s)
         {
             s.view->setFrame(&s.frame);
             const bool taken[] = {
                 s.view->attached(nullptr, kPlatformTypeX11EmbedWindowID) == kResultTrue,
                 s.view->attached(s.parent.handle(), nullptr) == kResultTrue,
                 s.view->isPlatformTypeSupported(nullptr) == kResultTrue,
                 s.view->getSize(nullptr) == kResultTrue,
                 s.view->onSize(nullptr) == kResultTrue,
                 s.view->checkSizeConstraint(nullptr) == kResultTrue,
                 s.view->attached(s.parent.handle(), "HWND") == kResultTrue,
             };
             const auto count = std::count(std::begin(taken), std::end(taken), true);
             return expect(count == 0, std::to_string(count) + " null or foreign arguments taken") +
                    opensAndCloses(s);
         }},
    };
}

// The view as a host uses it well: it opens at a supported size, asks its
// frame for that size naming the view the host has, and takes each size the
// constraint gives it.
std::string resizes(Session& s)
{
    std::string wrong = expect(s.open(), "the view did not open");
    wrong += expect(s.frame.resizes > 0 && s.frame.strangers == 0,
                    std::to_string(s.frame.resizes) + " resize requests, " +
                        std::to_string(s.frame.strangers) + " not naming the host's view");
    const ViewRect asked[] = {{0, 0, 800, 400}, {0, 0, 2000, 2000}, {0, 0, 100, 100}, {10, 20, 1310, 920}};
    for (auto r : asked)
    {
        const auto wanted = r;
        if (s.view->checkSizeConstraint(&r) != kResultTrue || !supported(r))
        {
            wrong += "the constraint gave " + text(r) + " for " + text(wanted) + "; ";
            continue;
        }
        s.view->onSize(&r);
        s.loop.run(0.2);
        const auto now = s.size();
        wrong += expect(widthOf(now) == widthOf(r) && heightOf(now) == heightOf(r),
                        "sized to " + text(r) + ", the view is " + text(now));
    }
    s.view->removed();
    return wrong;
}

int runInItsOwnProcess(const Attack& attack)
{
    std::string wrong;
    {
        Session s;
        if (s.view == nullptr)
            wrong = "no view (no display, or no instance)";
        else
            wrong = attack.run(s);
        wrong += expect(s.loop.lateCalls == 0, "the run loop was called after it ended");
    }
    if (!wrong.empty())
        std::fprintf(stderr, "%s: %s\n", attack.name, wrong.c_str());
    return wrong.empty() ? 0 : 1;
}

void PrintTo(const Attack& attack, std::ostream* out)
{
    *out << attack.name;
}

class HostileView : public ::testing::TestWithParam<Attack>
{
};

TEST_P(HostileView, LeavesTheEditorWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runInItsOwnProcess(GetParam())), ::testing::ExitedWithCode(0), "");
}

std::string nameOf(const ::testing::TestParamInfo<Attack>& row)
{
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileView, ::testing::ValuesIn(attacks()), nameOf);
INSTANTIATE_TEST_SUITE_P(StrangeCalls, HostileView, ::testing::ValuesIn(strangeCalls()), nameOf);
INSTANTIATE_TEST_SUITE_P(WellUsed, HostileView, ::testing::Values(Attack{"Resizes", resizes}), nameOf);
} // namespace
