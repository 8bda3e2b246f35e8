// What the X server shows, for tests under a real window manager (openbox,
// which run_xvfb.sh --openbox starts): a window's pixels read back from the
// server, its frame, and the pointer moved and clicked as a user would. Each
// call talks to the server over a connection of its own.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace RealWm
{
using Handle = unsigned long; // an X window

// Makes the program outlive another client's window going between two
// requests that name it (the framework asks which window has the focus, a
// manager's frame about to go, and then for that window's parent): an error
// for such a window is ignored, every other error still ends the program.
// The framework sets a handler only in a standalone program; without one, Xlib
// ends the program on any error.
void tolerateOtherClientsWindowsGoing();

// True while a window manager holds the screen.
bool managed();

// What the screen shows of `area` of the window (in its own pixels), as RGB;
// an invalid image when the window is gone.
juce::Image shownPixels(Handle window, juce::Rectangle<int> area);

// The window's top-level ancestor: the window manager's frame around it, or
// the window itself when nothing manages it.
Handle topWindow(Handle window);

// True while the window exists and is shown.
bool onScreen(Handle window);

// Waits, within a bound generous for a busy machine, until the manager has
// handled everything the server told it so far (and so sent what that made it
// send): it answers a request for a window's frame sizes. False when it never
// answered.
bool managerCaughtUp();

// Moves the pointer to (x, y) on the screen.
void movePointer(int x, int y);

// Presses and releases the left button where the pointer is.
void click();
} // namespace RealWm
