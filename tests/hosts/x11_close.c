/* Asks the top-level windows with a given title to close, the way a window
   manager does when the user clicks their close button: an ICCCM
   WM_DELETE_WINDOW message, which the program may answer by saving and
   quitting. (Destroying or killing the window would skip that path.)

   usage: x11_close <title>   (display from $DISPLAY)
          x11_close --atoms   creates the protocol atoms, as a window manager
                              would; programs that only look them up (the
                              framework does) then announce the protocol.
                              Run the server with -noreset to keep them.
   exit: 0 sent, 1 no such window, 2 the window does not take the request,
         3 no display */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <string.h>

/* The title as the window's WM_NAME holds it, in whatever encoding. */
static int hasTitle(Display* display, Window w, const char* title)
{
    XTextProperty name;
    int same = 0;
    if (XGetWMName(display, w, &name) && name.value != NULL)
    {
        same =
            name.format == 8 && name.nitems == strlen(title) && memcmp(name.value, title, name.nitems) == 0;
        XFree(name.value);
    }
    return same;
}

static int takesDelete(Display* display, Window w, Atom deleteWindow)
{
    Atom* protocols = NULL;
    int count = 0;
    int found = 0;
    if (XGetWMProtocols(display, w, &protocols, &count))
    {
        for (int i = 0; i < count; ++i)
            found |= protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <title>\n", argv[0]);
        return 3;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL)
        return 3;

    const Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (strcmp(argv[1], "--atoms") == 0)
    {
        XInternAtom(display, "WM_TAKE_FOCUS", False);
        XInternAtom(display, "_NET_WM_PING", False);
        XInternAtom(display, "WM_STATE", False);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    int result = 1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            if (!hasTitle(display, children[i], argv[1]))
                continue;
            if (!takesDelete(display, children[i], deleteWindow))
            {
                result = result == 0 ? 0 : 2;
                continue;
            }
            XEvent event;
            memset(&event, 0, sizeof(event));
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocolsAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)deleteWindow;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            result = 0;
        }
        if (children != NULL)
            XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return result;
}
