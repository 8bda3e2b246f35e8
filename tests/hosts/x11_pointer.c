/* The left mouse button as the user works it, for a plug-in's window in a
   host test: the host's process cannot reach the plug-in's components, only
   its window. The X server's test extension moves the real pointer and
   presses its real button, so a plug-in that asks the server for the
   button's state mid-drag finds it held. And a window of the host's own to
   hold a plug-in's UI. Returns 0 when done. */
#include "x11_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

static Display* display = NULL;

static int opened(void)
{
    int event, error, major, minor;
    if (display == NULL)
        display = XOpenDisplay(NULL);
    return display != NULL && XTestQueryExtension(display, &event, &error, &major, &minor);
}

static int pointer(int x, int y, int button)
{
    if (!opened() || !XTestFakeMotionEvent(display, -1, x, y, CurrentTime) ||
        (button >= 0 && !XTestFakeButtonEvent(display, 1, button ? True : False, CurrentTime)))
        return 1;
    XSync(display, False);
    return 0;
}

int velkPointerPress(int x, int y)
{
    return pointer(x, y, 1);
}

int velkPointerDrag(int x, int y)
{
    return pointer(x, y, -1);
}

int velkPointerRelease(int x, int y)
{
    return pointer(x, y, 0);
}

void velkPointerClose(void)
{
    if (display != NULL)
        XCloseDisplay(display);
    display = NULL;
}

unsigned long velkHostWindow(int width, int height)
{
    Window w;
    if (!opened())
        return 0;
    w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, (unsigned)width, (unsigned)height, 0,
                            0, 0);
    XMapWindow(display, w);
    XSync(display, False);
    return (unsigned long)w;
}

void velkHostResize(unsigned long window, int width, int height)
{
    if (display == NULL || window == 0)
        return;
    XResizeWindow(display, (Window)window, (unsigned)width, (unsigned)height);
    XSync(display, False);
}

int velkWindowSize(unsigned long window, int* width, int* height)
{
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (display == NULL || window == 0 ||
        !XGetGeometry(display, (Window)window, &root, &x, &y, &w, &h, &border, &depth))
        return 1;
    *width = (int)w;
    *height = (int)h;
    return 0;
}

void velkHostDestroy(unsigned long window)
{
    if (display == NULL || window == 0)
        return;
    XDestroyWindow(display, (Window)window);
    XSync(display, False);
}

int velkWindowViewable(unsigned long window)
{
    XWindowAttributes attributes;
    return display != NULL && window != 0 && XGetWindowAttributes(display, (Window)window, &attributes) &&
           attributes.map_state == IsViewable;
}
