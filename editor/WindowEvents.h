// The X window system's events for the editor's windows, delivered however
// the loop that runs them is driven.
//
// The framework reads X events only when the server's connection becomes
// readable. Every query it makes elsewhere (the tooltips' pointer polls, a
// window's destruction) also reads whatever events have arrived, into the X
// library's own queue, where they wait until something new arrives on the
// connection: an Expose that arrives so, when a window manager removes a
// closed chooser's frame, is only handled once the pointer moves over a window
// of ours, and until then the screen keeps the chooser's picture.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velk::WindowEvents
{
// Hands every event waiting in the X library's queue to the framework's own
// handler. Nothing without an X display.
void deliverWaiting();

// Brings `c`'s window on the screen up to date before work that holds the
// message thread: waits until the server has carried out every request so far
// (a closed menu's window gone) and sent its events, delivers them, paints
// what they and earlier repaints ask for, and waits until the server has the
// picture.
void showNow(juce::Component& c);

// Delivers waiting events every few milliseconds while it lives.
class Watch : private juce::Timer
{
public:
    Watch();
    ~Watch() override;

private:
    void timerCallback() override;
};
} // namespace Velk::WindowEvents
