// The framework's X declarations, included as its own plug-in wrappers include
// them; so this file is compiled on its own, without the shared framework headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/WindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* frameworkDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

void waitForServer(::Display* display)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSync(display, False);
}
} // namespace

void Velk::WindowEvents::deliverWaiting()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0, connection = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x->xEventsQueued(display, QueuedAlready);
        connection = x->xConnectionNumber(display);
    }
    // The handler the framework runs when the connection is readable: it
    // handles every event queued, as it would.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
}

void Velk::WindowEvents::showNow(juce::Component& c)
{
    auto* display = frameworkDisplay();
    auto* peer = c.getPeer();
    if (display == nullptr || peer == nullptr)
        return;
    waitForServer(display);
    deliverWaiting();
    // The framework paints nothing while the server has not confirmed its
    // last picture: the sync above brought those confirmations, delivered above.
    peer->performAnyPendingRepaintsNow();
    waitForServer(display);
}
#else
void Velk::WindowEvents::deliverWaiting() {}

void Velk::WindowEvents::showNow(juce::Component&) {}
#endif

Velk::WindowEvents::Watch::Watch()
{
    startTimer(20);
}

Velk::WindowEvents::Watch::~Watch()
{
    stopTimer();
}

void Velk::WindowEvents::Watch::timerCallback()
{
    deliverWaiting();
}
