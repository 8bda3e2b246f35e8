/*
 * Helpers that let tests look at and drive the X server under a real window manager. Every helper
 * that talks to the server opens a connection of its own and closes it before returning, so none
 * shares a connection with the framework or with another helper. Those that name a window that may
 * vanish install ignoreErrors for their duration and call XSync before restoring the previous
 * handler, so any error reply arrives while it is still installed.
 * tolerateOtherClientsWindowsGoing installs a separate process-wide filter that passes through
 * errors it does not recognise.
 */
#include "RealWm.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// A window gone meanwhile fails the request, harmlessly (Xlib's own handler
// would end the program).
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The handler in place when the filter was installed; errors the filter does not swallow go to it,
// and with none they are ignored.
XErrorHandler otherwise = nullptr;

int ignoreOtherClientsWindowsGone(Display* display, XErrorEvent* e)
{
    // A client's resource IDs are its resource_base with bits set only inside resource_mask. With
    // base 0x2000000 and mask 0x1fffff, 0x2000040 is ours and 0x1a00005 is not. ID 0 counts as
    // ours, so it is never swallowed.
    const bool ours =
        e->resourceid == 0 || (e->resourceid & ~display->resource_mask) == display->resource_base;
    // Only window and drawable errors for other clients' resources are skipped.
    if (!ours && (e->error_code == BadWindow || e->error_code == BadDrawable))
    {
        std::fprintf(stderr, "ignored: X error %d (request %d) for 0x%lx, another client's window, gone\n",
                     e->error_code, e->request_code, e->resourceid);
        return 0;
    }
    return otherwise != nullptr ? otherwise(display, e) : 0;
}
} // namespace

void RealWm::tolerateOtherClientsWindowsGoing()
{
    otherwise = XSetErrorHandler(ignoreOtherClientsWindowsGone);
}

bool RealWm::managed()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // A window manager for screen 0 owns this selection; the owner is 0 when none does, and no
    // other screen is checked.
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != 0;
    XCloseDisplay(display);
    return owned;
}

juce::Image RealWm::shownPixels(Handle window, juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto previous = XSetErrorHandler(ignoreErrors);
    juce::Image result;
    // Read from the screen, not the window: the window's own pixels come back
    // whole while the screen still shows a closed window's picture there.
    const auto root = DefaultRootWindow(display);
    int x0 = 0, y0 = 0;
    ::Window child = 0;
    XImage* shot = nullptr;
    // When the translation fails, shot stays null and the result stays an invalid image.
    if (XTranslateCoordinates(display, (::Window)window, root, area.getX(), area.getY(), &x0, &y0, &child))
        shot = XGetImage(display, root, x0, y0, (unsigned)area.getWidth(), (unsigned)area.getHeight(),
                         AllPlanes, ZPixmap);
    if (shot != nullptr)
    {
        // Not cleared, because every pixel is written below.
        result = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        juce::Image::BitmapData out(result, juce::Image::BitmapData::writeOnly);
        // Shifts the masked bits down by the mask's trailing zeros: red_mask 0xff0000 and pixel
        // 0x123456 give 0x12. A zero mask gives 0 and avoids counting trailing zeros of zero.
        const auto channel = [](unsigned long pixel, unsigned long mask)
        { return (juce::uint8)(mask == 0 ? 0 : (pixel & mask) >> __builtin_ctzl(mask)); };
        // Pixels of 32 bits with the least significant byte first are copied straight out of the
        // data; any other layout goes through XGetPixel.
        const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // Whole screens are large: the common layout is read straight.
                juce::uint32 word = 0;
                if (direct)
                    std::memcpy(&word, shot->data + (size_t)y * (size_t)shot->bytes_per_line + (size_t)x * 4u,
                                4);
                const unsigned long p = direct ? word : XGetPixel(shot, x, y);
                out.setPixelColour(x, y,
                                   juce::Colour(channel(p, shot->red_mask), channel(p, shot->green_mask),
                                                channel(p, shot->blue_mask)));
            }
        // The result already holds its own copy of every pixel.
        XDestroyImage(shot);
    }
    // Lets any error for a window that is gone arrive while ignoreErrors is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return result;
}

RealWm::Handle RealWm::topWindow(Handle window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return window;
    const auto previous = XSetErrorHandler(ignoreErrors);
    ::Window at = (::Window)window;
    // Climbs at most 16 levels. It stops below the root, or where a query fails because the window
    // is gone, and returns the last window reached.
    for (int depth = 0; depth < 16; ++depth)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count))
            break;
        // Only the parent is needed.
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        at = parent;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return (Handle)at;
}

bool RealWm::onScreen(Handle window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const auto previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes a{};
    // IsViewable needs the window and all its ancestors mapped. A mapped window under an unmapped
    // ancestor, or a window that is gone, counts as not shown.
    const bool shown = XGetWindowAttributes(display, (::Window)window, &a) != 0 && a.map_state == IsViewable;
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shown;
}

bool RealWm::managerCaughtUp()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const auto root = DefaultRootWindow(display);
    // A never-mapped 1×1 probe. A manager answers the frame-extents request by setting
    // _NET_FRAME_EXTENTS on it, and since it handles events in order, that answer means it has
    // handled everything sent before.
    const auto probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request goes out, so the answer cannot be missed.
    XSelectInput(display, probe, PropertyChangeMask);
    const auto extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Client messages reach the manager through the root's redirect and notify masks; the
    // remaining data fields are zero from request{}.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < end)
    {
        XEvent e;
        // Does not block; other property changes on the probe are consumed and skipped.
        while (!answered && XCheckTypedWindowEvent(display, probe, PropertyNotify, &e))
            answered = e.xproperty.atom == extents;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return answered;
}

void RealWm::movePointer(int x, int y)
{
    if (Display* display = XOpenDisplay(nullptr))
    {
        // With no source window and the root as destination, this is an absolute move, whatever
        // the pointer's current place.
        XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
        XSync(display, False);
        XCloseDisplay(display);
    }
}

void RealWm::click()
{
    if (Display* display = XOpenDisplay(nullptr))
    {
        // Button 1 press then release, each synced so the server has handled it before the next
        // step.
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
}
