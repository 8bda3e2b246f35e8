/* The left mouse button as the X server reports it, for a plug-in's window in
   a host test: the host's process cannot reach the plug-in's components, only
   its window. And a window of the host's own to hold a plug-in's UI. Events go to the deepest window under
   the screen point, the one the pointer would be over; a drag's motion goes to the window that took the
   press, as the server's implicit grab does. Returns 0 when sent. */
#include "x11_pointer.h"

#include <X11/Xlib.h>

#include <string.h>

static Display* display = NULL;
static Window pressed = 0;
static Time clock = 1;

static Window windowAt(int x, int y, int* localX, int* localY)
{
    const Window root = DefaultRootWindow(display);
    Window w = root, child = 0;
    *localX = x;
    *localY = y;
    while (XTranslateCoordinates(display, root, w, x, y, localX, localY, &child) && child != 0)
        w = child;
    return w == root ? 0 : w;
}

static int send(int type, Window w, int x, int y, int localX, int localY, unsigned int state)
{
    XEvent event;
    XButtonEvent b;
    memset(&event, 0, sizeof(event));
    memset(&b, 0, sizeof(b));
    b.type = type;
    b.display = display;
    b.window = w;
    b.root = DefaultRootWindow(display);
    b.time = clock++;
    b.x = localX;
    b.y = localY;
    b.x_root = x;
    b.y_root = y;
    b.state = state;
    b.button = Button1;
    b.same_screen = True;
    if (type == MotionNotify)
    {
        XMotionEvent m = {MotionNotify, 0,      False, display, w,     b.root,       0,   b.time,
                          localX,       localY, x,     y,       state, NotifyNormal, True};
        event.xmotion = m;
    }
    else
        event.xbutton = b;
    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask | Button1MotionMask;
    const Status sent = XSendEvent(display, w, False, mask, &event);
    XFlush(display);
    return sent != 0 ? 0 : 1;
}

static int opened(void)
{
    if (display == NULL)
        display = XOpenDisplay(NULL);
    return display != NULL;
}

int velkPointerPress(int x, int y)
{
    int localX, localY;
    if (!opened())
        return 1;
    pressed = windowAt(x, y, &localX, &localY);
    if (pressed == 0)
        return 1;
    return send(ButtonPress, pressed, x, y, localX, localY, 0);
}

static int toPressed(int type, int x, int y)
{
    Window child;
    int localX, localY;
    if (display == NULL || pressed == 0 ||
        !XTranslateCoordinates(display, DefaultRootWindow(display), pressed, x, y, &localX, &localY, &child))
        return 1;
    return send(type, pressed, x, y, localX, localY, Button1Mask);
}

int velkPointerDrag(int x, int y)
{
    return toPressed(MotionNotify, x, y);
}

int velkPointerRelease(int x, int y)
{
    const int result = toPressed(ButtonRelease, x, y);
    pressed = 0;
    return result;
}

void velkPointerClose(void)
{
    if (display != NULL)
        XCloseDisplay(display);
    display = NULL;
    pressed = 0;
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
